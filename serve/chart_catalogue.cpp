/*
 * Keeps a list of charts in step with the files in the served folders and hands out fully opened
 * ones, closing the least recently used beyond a limit. Rescan builds a new state beside the
 * current one and swaps the pointer, so a reader holding the old state goes on undisturbed. The
 * catalogue's lock guards the state, the ids and the list of open charts; a chart's own lock
 * guards its opening. The two are never held together here, so they need no order.
 */
#include "serve/chart_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "export/web_mercator.h"
#include "serve/tile_drawing.h"

namespace orvik_serve {

ChartCatalogue::ChartCatalogue(ChartOpener& opener, std::vector<std::string> folders, int max_open,
                               std::function<void(const std::string&)> report)
    : m_opener(opener),
      m_folders(std::move(folders)),
      m_max_open(std::max(1, max_open)),
      m_report(std::move(report)),
      m_state(std::make_shared<CatalogueState>()) {}

std::shared_ptr<const CatalogueState> ChartCatalogue::Current() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

int ChartCatalogue::open_count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_open.size());
}

// An unchanged file keeps its CatalogueChart object, with its open chart and failure mark; a
// changed one gets a new object. m_refused is used without the lock, which relies on one thread at
// a time rescanning.
ChartCatalogue::Changes ChartCatalogue::Rescan() {
    const std::shared_ptr<const CatalogueState> before = Current();
    std::map<std::string, std::shared_ptr<CatalogueChart>> known;
    for (const auto& c : before->charts) known[c->info().path] = c;

    Changes changes;
    auto state = std::make_shared<CatalogueState>();
    std::set<std::string> seen;
    for (const std::string& path : m_opener.FindCharts(m_folders)) {
        if (!seen.insert(path).second) continue;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        const int64_t size = static_cast<int64_t>(st.st_size), inode = static_cast<int64_t>(st.st_ino);
        const std::array<int64_t, 3> seen_as = {mtime, size, inode};
        auto it = known.find(path);
        if (it != known.end() && it->second->info().mtime_ns == mtime && it->second->info().size == size &&
            it->second->info().inode == inode) {
            state->charts.push_back(it->second);
            continue;
        }
        auto refused = m_refused.find(path);
        if (it == known.end() && refused != m_refused.end() && refused->second == seen_as)
            continue;  // said already; tried again once the file changes
        ChartInfo info;
        std::string reason;
        if (!m_opener.ReadHeader(path, &info, &reason)) {
            m_refused[path] = seen_as;
            if (m_report) m_report(reason);
            continue;
        }
        m_refused.erase(path);
        info.path = path;
        info.mtime_ns = mtime;
        info.size = size;
        info.inode = inode;
        int id;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_ids.find(path);
            // Ids start at 1 and entries are not erased, so a path that comes back gets its old
            // id.
            if (found == m_ids.end()) found = m_ids.emplace(path, static_cast<int>(m_ids.size()) + 1).first;
            id = found->second;
        }
        state->charts.push_back(std::make_shared<CatalogueChart>(id, std::move(info)));
        if (it == known.end()) changes.added++;
        else changes.replaced++;
    }
    for (const auto& k : known)
        if (!seen.count(k.first)) changes.removed++;
    // A chart whose header no longer opens counts as removed.
    std::set<std::string> kept;
    for (const auto& c : state->charts) kept.insert(c->info().path);
    for (const auto& k : known)
        if (seen.count(k.first) && !kept.count(k.first)) changes.removed++;
    // The new state is dropped here, so the generation and the list stay as they were.
    if (!changes.any()) return changes;

    std::sort(state->charts.begin(), state->charts.end(),
              [](const auto& a, const auto& b) { return a->info().path < b->info().path; });
    state->generation = before->generation + 1;
    // Compared by object, not by path: a replaced chart has the same path in both states, and its
    // old object must still be retired.
    std::set<const CatalogueChart*> now;
    for (const auto& c : state->charts) now.insert(c.get());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = state;
    }
    for (const auto& c : before->charts)
        if (!now.count(c.get())) Retire(c);
    return changes;
}

// Marking and emptying under one hold of the chart's lock keeps a later Open from filling it
// again.
void ChartCatalogue::Retire(const std::shared_ptr<CatalogueChart>& chart) {
    std::shared_ptr<OpenedChart> closing;
    {
        std::lock_guard<std::mutex> chart_lock(chart->m_mutex);
        chart->m_retired = true;
        closing = std::move(chart->m_opened);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.remove(chart);
    // closing goes here, or with the last tile drawing from it.
}

std::shared_ptr<OpenedChart> ChartCatalogue::Open(const std::shared_ptr<CatalogueChart>& chart) {
    std::shared_ptr<OpenedChart> opened;
    {
        std::lock_guard<std::mutex> chart_lock(chart->m_mutex);
        if (chart->m_retired || chart->m_failed) return nullptr;
        if (!chart->m_opened) {
            std::string reason;
            std::unique_ptr<DrawableChart> drawable = m_opener.OpenFully(chart->info().path, &reason);
            if (!drawable) {
                // The failure stays with this object: further calls return null without another
                // try or message, until a rescan makes a new object for a changed file.
                chart->m_failed = true;
                if (m_report) m_report(reason);
                return nullptr;
            }
            chart->m_opened = std::make_shared<OpenedChart>(std::move(drawable));
        }
        opened = chart->m_opened;
    }
    std::vector<std::shared_ptr<CatalogueChart>> closing;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removing first keeps a single entry per chart. With a limit of 2 and the list A, B,
        // opening C gives C, A and closes B.
        m_open.remove(chart);
        m_open.push_front(chart);
        while (static_cast<int>(m_open.size()) > m_max_open) {
            closing.push_back(m_open.back());
            m_open.pop_back();
        }
    }
    // Closed outside the catalogue's lock: a tile drawing from one keeps it
    // until it is done.
    for (const auto& c : closing) {
        // Declared before the lock so that it is destroyed after it: if this was the last
        // reference, the chart closes with its mutex already free.
        std::shared_ptr<OpenedChart> last;
        std::lock_guard<std::mutex> chart_lock(c->m_mutex);
        last = std::move(c->m_opened);
    }
    return opened;
}

// The index belongs to this OpenedChart, so a caller must hold the chart for as long as it uses
// the pointer.
const orvik_export::CoverageIndex* OpenedChart::Coverage() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_coverage_built && !m_chart->coverage.empty())
        m_coverage = std::make_unique<orvik_export::CoverageIndex>(m_chart->coverage);
    m_coverage_built = true;
    return m_coverage.get();
}

namespace {

// The longitude interval [west, east] brought to start within [-180, 180).
void Normalise(double* west, double* east) {
    // Whole turns only, so the width is kept: 190 to 200 has a shift of 360 and becomes -170 to
    // -160.
    const double shift = std::floor((*west + 180) / 360) * 360;
    *west -= shift;
    *east -= shift;
}

bool Overlap(double a_west, double a_east, double b_west, double b_east) {
    Normalise(&a_west, &a_east);
    Normalise(&b_west, &b_east);
    // Both intervals start within [-180, 180) but may end beyond 180, hence the neighbouring
    // turns: 170 to 190 meets -180 to -170 only at turn -1, as -190 to -170.
    for (int turn = -1; turn <= 1; turn++)
        if (a_west + 360 * turn <= b_east && b_west <= a_east + 360 * turn) return true;
    return false;
}

}  // namespace

ChartList ChartsMeetingTile(const CatalogueState& state, int z, long x, long y) {
    const double size = orvik_export::kTileSize;
    const double north = orvik_export::WorldYToLat(y * size, z), south = orvik_export::WorldYToLat((y + 1) * size, z);
    const double west = orvik_export::WorldXToLon(x * size, z), east = orvik_export::WorldXToLon((x + 1) * size, z);
    ChartList out;
    for (const auto& c : state.charts) {
        const ChartInfo& i = c->info();
        // A margin for the datum shift and for the raster's edge between
        // the coverage points.
        const double margin_lat = 0.05 * (i.north - i.south) + 0.01;
        // In degrees: a box 2 degrees wide is widened by 0.11 on each side, and a box of no width
        // still by 0.01.
        const double margin_lon = 0.05 * (i.east - i.west) + 0.01;
        if (i.south - margin_lat > north || i.north + margin_lat < south) continue;
        if (!Overlap(i.west - margin_lon, i.east + margin_lon, west, east)) continue;
        out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a->info().scale != b->info().scale) return a->info().scale < b->info().scale;
        return a->info().path < b->info().path;
    });
    return out;
}

}  // namespace orvik_serve
