// orvik export: the whole chart as a georeferenced GeoTIFF, read band by
// band through the host's pixel requests, into a temporary file that
// replaces the output only when it is complete.
#include <array>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "export/geotiff_file.h"
#include "loader/commands.h"
#include "loader/export_georef.h"
#include "toolkit/chart_locator.h"
#include "toolkit/chart_open.h"
#include "toolkit/chart_rows.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/output_file.h"
#include "toolkit/ui_text.h"

namespace {

using orvik_export::GeoTiffFile;

// Colours to palette indices in the order they first appear. A chart has at
// most 128 palette entries (and black outside), so 256 always suffice.
class ColourIndex {
public:
    bool Map(const uint8_t* bgr, size_t pixels, uint8_t* out) {
        for (size_t i = 0; i < pixels; i++) {
            const uint32_t key = bgr[3 * i + 2] << 16 | bgr[3 * i + 1] << 8 | bgr[3 * i];
            if (key != m_last_key || !m_have_last) {
                auto it = m_indices.find(key);
                if (it == m_indices.end()) {
                    if (m_colours.size() >= 256) return false;
                    it = m_indices.emplace(key, static_cast<uint8_t>(m_colours.size())).first;
                    m_colours.push_back({bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]});
                }
                m_last_key = key;
                m_last_index = it->second;
                m_have_last = true;
            }
            out[i] = m_last_index;
        }
        return true;
    }
    const std::vector<std::array<uint8_t, 3>>& colours() const { return m_colours; }

private:
    std::unordered_map<uint32_t, uint8_t> m_indices;
    std::vector<std::array<uint8_t, 3>> m_colours;
    uint32_t m_last_key = 0;
    uint8_t m_last_index = 0;
    bool m_have_last = false;
};

// The band buffers' bound: B,G,R from the chart and the file's own
// pixels, 256 rows of as many whole tiles as fit (at least one).
constexpr size_t kExportBandBytes = size_t{64} << 20;

int ExportPartColumns(int width, int samples) {
    const size_t per_column = static_cast<size_t>(GeoTiffFile::kTileSize) * (3 + samples);
    const size_t tiles = std::max<size_t>(1, kExportBandBytes / per_column / GeoTiffFile::kTileSize);
    return static_cast<int>(std::min<size_t>(tiles * GeoTiffFile::kTileSize, static_cast<size_t>(width)));
}

void PrintPlacement(const ChartLocator& chart, double difference, size_t references) {
    std::string text = UiFormat("Bounds (left,bottom,right,top): {:.7f},{:.7f},{:.7f},{:.7f}\n", chart.west(),
                                chart.south(), chart.east(), chart.north());
    if (difference < 0)
        text += UiUtf8("The chart has no reference points to check against.") + "\n";
    else
        text += UiFormat("Largest difference from the chart's own conversion at its {} reference points: {:.4f} m\n",
                         references, difference);
    std::fputs(text.c_str(), stdout);
}

}  // namespace

int RunExport(CommandContext& c) {
    if (c.args.values.size() != 1)
        return Fail(kExitMistake, UiUtf8("usage: orvik export CHART -o chart.tif [--scheme day|dusk|night] [--rgb]"));
    const int scheme = c.args.Has("--scheme") ? c.args.First("--scheme") : PI_GLOBAL_COLOR_SCHEME_DAY;
    const bool force = c.args.Has("--force");
    OutputFile out;
    std::string error;
    if (const int status = out.Open(c.args.Get("-o", "chart.tif"), c.args.values, force, &error)) return Fail(status, error);
    ChartHandle chart = OpenChart(c, c.args.values[0], 0);
    if (!chart) return kExitFailed;
    std::unique_ptr<ChartLocator> locator = ChartLocator::Make(*chart, c.loader.query(), &error);
    if (!locator) return Fail(kExitFailed, error);
    // What the chart tells a host about itself, the tools tell too (not
    // with --quiet, which shows the results alone).
    if (!locator->warning().empty() && !c.args.Has("--quiet"))
        std::fputs((PrintableName(c.args.values[0]) + ": " + locator->warning() + "\n").c_str(), stderr);

    // The georeference and its check come first: a file that would put the
    // chart more than a pixel from where the chart itself does is not
    // written at all without --force.
    const orvik_export::GeoTiffGeoreference georef = BuildGeoTiffGeoreference(*locator);
    const double difference = LargestReferenceDifference(*locator, georef);
    const bool beyond_a_pixel = difference > locator->pixel_metres();
    if (beyond_a_pixel && !force) {
        PrintPlacement(*locator, difference, locator->reference_pixels().size());
        return Fail(kExitFailed, UiFormat("the written georeference would be {:.1f} chart pixels from the chart's own "
                                          "at a reference point: nothing written (--force writes it anyway)",
                                          difference / locator->pixel_metres()));
    }
    chart->SetColorScheme(scheme, true);

    const bool rgb = c.args.Has("--rgb");
    const int width = locator->width(), height = locator->height();
    GeoTiffFile tiff;
    if (!tiff.Open(out.path(), width, height, rgb ? 3 : 1, &error))
        return Fail(kExitFailed, UiUtf8("cannot write") + " " + out.target() + ": " + error);
    // A band is a row of the file's tiles, read in parts of whole tiles that
    // keep its buffers within kExportBandBytes whatever width the chart
    // claims.
    const int band = GeoTiffFile::kTileSize;
    const int part = ExportPartColumns(width, rgb ? 3 : 1);
    std::vector<uint8_t> bgr(static_cast<size_t>(part) * band * 3);
    std::vector<uint8_t> pixels(static_cast<size_t>(part) * band * (rgb ? 3 : 1));
    ColourIndex colours;
    ChartRows rows_of_chart(*chart);
    for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        for (int x = 0; x < width; x += part) {
            const int columns = std::min(part, width - x);
            rows_of_chart.Read(x, y, columns, rows, bgr.data());
            const size_t n = static_cast<size_t>(columns) * rows;
            if (rgb) {
                for (size_t i = 0; i < n; i++) {
                    pixels[3 * i] = bgr[3 * i + 2];
                    pixels[3 * i + 1] = bgr[3 * i + 1];
                    pixels[3 * i + 2] = bgr[3 * i];
                }
            } else if (!colours.Map(bgr.data(), n, pixels.data())) {
                return Fail(kExitFailed, UiUtf8("the chart has more than 256 colours: use --rgb"));
            }
            if (!tiff.WriteBandPart(pixels.data(), x, columns, rows, &error))
                return Fail(kExitFailed, UiUtf8("cannot write") + " " + out.target() + ": " + error);
        }
    }
    // Unreadable lines are no data, never another row's pixels: the mask
    // says so, and without --allow-damaged nothing is written.
    const std::vector<int> unreadable = rows_of_chart.UnreadableRows();
    if (!unreadable.empty()) {
        const std::string lines = DamagedLinesText(c.args.values[0], unreadable, height);
        if (!c.args.Has("--allow-damaged"))
            return Fail(kExitFailed, lines + ": " + UiUtf8("nothing written (--allow-damaged writes them as no data)"));
        std::fputs((PrintableName(lines + ": " + UiUtf8("written as no data (the file's mask)")) + "\n").c_str(), stderr);
        tiff.SetRowsWithoutData(unreadable);
    }
    if (!rgb) tiff.SetPalette(colours.colours());
    if (!tiff.Finish(georef, &error)) return Fail(kExitFailed, UiUtf8("cannot write") + " " + out.target() + ": " + error);
    if (!out.Commit(&error)) return Fail(kExitFailed, error);
    std::string report = PrintableName(out.target()) + ": " + UiFormat("{} x {} pixels, {}\n", width, height,
                                  rgb ? UiUtf8("R,G,B") : UiUtf8("palette of the chart's colours"));
    report += UiFormat("Georeference: {}\n", DescribeGeoreference(georef));
    std::fputs(report.c_str(), stdout);
    PrintPlacement(*locator, difference, locator->reference_pixels().size());
    return kExitOk;
}

ORVIK_COMMAND(export, RunExport)
