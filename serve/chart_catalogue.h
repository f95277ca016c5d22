// The charts of the served folders: each read for its header when it is
// first seen (name, number, scale, edition, where it lies, its coverage),
// opened fully on first use, with at most a given number fully open at once
// (the least recently used is closed first). A rescan sees charts added,
// replaced (another modification time or size) and removed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "export/coverage_index.h"
#include "export/tile_chart.h"
#include "serve/request_path.h"

namespace orvik_serve {

// What the header tells, taken when the chart is first seen.
struct ChartInfo {
    std::string path;  // the file system's bytes
    std::string printable_path;  // UTF-8, for messages
    // The file as seen: a chart replaced by another file (a new inode) or
    // rewritten (another time or size) is read again.
    int64_t mtime_ns = 0, size = 0, inode = 0;
    std::string name, number, edition;  // UTF-8; edition as YYYY-MM-DD or empty
    int scale = 0;
    int width = 0, height = 0;
    // The box of the coverage; east may exceed 180 for a chart across it.
    double south = 0, west = 0, north = 0, east = 0;
    std::string geometry_json;  // the coverage as a GeoJSON geometry
    double pixel_metres = 0;    // ground metres of a pixel, estimated from the box
};

// A fully open chart as the tiles draw it.
class DrawableChart : public orvik_export::TileChart {
public:
    // R,G,B of a rectangle (columns x rows from left, first) in a scheme's
    // colours; any thread (the chart serialises).
    virtual bool ReadSchemeRows(Scheme scheme, int left, int first, int columns, int rows, uint8_t* rgb) = 0;
    // The tile maker's reads, in the day scheme; a failed read has no
    // row of data.
    void ReadRect(int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* unreadable) override {
        const bool read = ReadSchemeRows(Scheme::kDay, x, y, columns, rows, rgb);
        std::fill(unreadable, unreadable + rows, read ? 0 : 1);
    }
};

// How charts are found and opened: the plug-in in orvik, pictures in tests.
class ChartOpener {
public:
    virtual ~ChartOpener() = default;
    // The chart files below the folders, sorted.
    virtual std::vector<std::string> FindCharts(const std::vector<std::string>& folders) = 0;
    // Fills what the header tells (not path, times and size); false with
    // *reason when the chart does not open.
    virtual bool ReadHeader(const std::string& path, ChartInfo* info, std::string* reason) = 0;
    virtual std::unique_ptr<DrawableChart> OpenFully(const std::string& path, std::string* reason) = 0;
};

// A fully open chart and its coverage index.
class OpenedChart {
public:
    explicit OpenedChart(std::unique_ptr<DrawableChart> chart) : m_chart(std::move(chart)) {}
    DrawableChart& chart() { return *m_chart; }
    // The coverage polygon's edge index, built on first use (null: the
    // chart has no polygon, the whole raster is drawn).
    const orvik_export::CoverageIndex* Coverage();

private:
    std::unique_ptr<DrawableChart> m_chart;
    std::mutex m_mutex;
    std::unique_ptr<orvik_export::CoverageIndex> m_coverage;
    bool m_coverage_built = false;
};

// One chart of the catalogue: its header, and its full open once made.
class CatalogueChart {
public:
    CatalogueChart(int id, ChartInfo info) : m_id(id), m_info(std::move(info)) {}
    int id() const { return m_id; }
    const ChartInfo& info() const { return m_info; }

private:
    friend class ChartCatalogue;
    const int m_id;
    const ChartInfo m_info;
    std::mutex m_mutex;  // one full open at a time
    std::shared_ptr<OpenedChart> m_opened;
    bool m_failed = false;
    bool m_retired = false;  // replaced or removed: no longer opened
};

using ChartList = std::vector<std::shared_ptr<CatalogueChart>>;

// The catalogue as it stands: replaced whole by a rescan that changed it.
struct CatalogueState {
    uint64_t generation = 0;
    ChartList charts;  // sorted by path
};

class ChartCatalogue {
public:
    // report: where messages of charts that did not open go.
    ChartCatalogue(ChartOpener& opener, std::vector<std::string> folders, int max_open,
                   std::function<void(const std::string&)> report);

    struct Changes {
        int added = 0, replaced = 0, removed = 0;
        bool any() const { return added || replaced || removed; }
    };
    // Looks at the folders again. Call from one thread at a time.
    Changes Rescan();

    std::shared_ptr<const CatalogueState> Current() const;

    // The chart fully open, opened now if need be; null when it does not
    // open (said once through report).
    std::shared_ptr<OpenedChart> Open(const std::shared_ptr<CatalogueChart>& chart);

    int open_count() const;

private:
    void Retire(const std::shared_ptr<CatalogueChart>& chart);

    ChartOpener& m_opener;
    const std::vector<std::string> m_folders;
    const int m_max_open;
    std::function<void(const std::string&)> m_report;

    mutable std::mutex m_mutex;
    std::shared_ptr<const CatalogueState> m_state;
    std::map<std::string, int> m_ids;  // path -> id, kept for the server's life
    std::map<std::string, std::array<int64_t, 3>> m_refused;  // charts whose header did not open, as seen
    std::list<std::shared_ptr<CatalogueChart>> m_open;  // fully open, most recently used first
};

// The charts whose box meets tile (z, x, y), in drawing order: the smaller
// scale number first, then by path.
ChartList ChartsMeetingTile(const CatalogueState& state, int z, long x, long y);

}  // namespace orvik_serve
