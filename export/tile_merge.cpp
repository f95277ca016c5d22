/*
 * Joins several MBTiles tile sets into one new file. Formats, schemes and chart editions are
 * compared across the inputs before the output is created; then the tiles are copied, then the
 * chart records, and last the metadata is worked out from all inputs and written. The metadata has
 * to come after the tiles, because its centre is looked up among those already in the output.
 * Commit is reached only when every step before it has succeeded.
 */
#include "export/tile_merge.h"

#include <algorithm>
#include <map>
#include <memory>

#include "export/mbtiles_file.h"
#include "export/tile_metadata.h"
#include "export/web_mercator.h"
#include "toolkit/geodesy.h"
#include "toolkit/ui_text.h"

namespace orvik_export {

namespace {

// Adds the parts of a ", "-joined list not already in it.
void JoinNames(const std::string& names, std::vector<std::string>* joined) {
    // "A, B" gives "A" with start moving to 3, then "B" with start at 6, past the end. The min
    // turns a separator not found into the end of the text, and empty parts are dropped. A name
    // that itself holds ", " comes out as two.
    size_t start = 0;
    while (start <= names.size()) {
        const size_t end = std::min(names.find(", ", start), names.size());
        const std::string part = names.substr(start, end - start);
        if (!part.empty() && std::find(joined->begin(), joined->end(), part) == joined->end()) joined->push_back(part);
        start = end + 2;
    }
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
    return text;
}

// Only 1 to 9 digits reach stoi, so it can neither throw nor overflow (999999999 fits an int). A
// sign, a space or a point, as in "1.3", gives otherwise.
int Number(const std::map<std::string, std::string>& m, const char* key, int otherwise) {
    const auto it = m.find(key);
    if (it == m.end() || it->second.empty() || it->second.find_first_not_of("0123456789") != std::string::npos ||
        it->second.size() > 9)
        return otherwise;
    return std::stoi(it->second);
}

std::string Value(const std::map<std::string, std::string>& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

}  // namespace

// Needs at least one input, since the first one's metadata is the reference for the others. *tiles
// counts the tiles added so far, so it can be above zero even when the result is false.
bool MergeTileSets(const std::vector<std::string>& inputs, const std::string& output, long* tiles, std::string* error) {
    *tiles = 0;
    // Every input read first: a refusal writes nothing.
    std::vector<std::unique_ptr<MbtilesFile>> files;
    std::vector<std::map<std::string, std::string>> metadata;
    // files and metadata grow together: index i means inputs[i] in both.
    for (const std::string& path : inputs) {
        files.push_back(std::make_unique<MbtilesFile>());
        metadata.emplace_back();
        if (!files.back()->Open(path, false, error) || !files.back()->ReadMetadata(&metadata.back(), error)) return false;
    }
    const auto& first = metadata.front();
    // A missing key reads as an empty value, so an input without a scheme differs from one that
    // names it, while two without it agree.
    for (size_t i = 1; i < inputs.size(); i++)
        for (const char* key : {"format", "scheme"})
            if (Value(metadata[i], key) != Value(first, key)) {
                *error = UiFormat("{} and {} differ in their {} ({} and {}): nothing merged", inputs.front(), inputs[i],
                                  key, Value(first, key), Value(metadata[i], key));
                return false;
            }
    // The map finds a chart by its number; order keeps the sequence in which charts were first
    // met, which is the order they are written in and passed to JoinedCopyright.
    std::map<std::string, ChartRecord> charts;
    std::vector<ChartRecord> order;
    for (size_t i = 0; i < inputs.size(); i++) {
        std::vector<ChartRecord> own;
        // False with an empty *error does not stop the merge; it goes on with whatever own holds.
        if (!files[i]->ReadCharts(&own, error) && !error->empty()) return false;
        for (const ChartRecord& c : own) {
            const auto it = charts.find(c.number);
            if (it == charts.end()) {
                charts[c.number] = c;
                order.push_back(c);
            } else if (CompareEditions(it->second, c) != 0) {
                *error = UiFormat("{}: chart {} is of edition {} there and {} in {}: nothing merged", inputs[i], c.number,
                                  c.edition, it->second.edition, inputs.front());
                return false;
            }
        }
    }

    MbtilesFile out;
    if (!out.Create(output, error)) return false;
    for (size_t i = 0; i < inputs.size(); i++) {
        // Set when the callback stops the walk, so that the merge fails whatever ForEachTile
        // itself returns for a stopped walk.
        bool ok = true;
        const bool read = files[i]->ForEachTile(
            [&](int zoom, int x, int row, const std::vector<uint8_t>& data) {
                bool added = false, same = false;
                // The row goes from file to file as stored; only the error message passes it
                // through TmsRow.
                if (!out.AddStoredTile(zoom, x, row, data, &added, &same, error)) return ok = false;
                if (!added && !same) {
                    *error = UiFormat("{}: the tile {}/{}/{} is also in an input before it, with other bytes: nothing "
                                      "merged (the parts of one --shard run never overlap)",
                                      inputs[i], zoom, x, TmsRow(row, zoom));
                    return ok = false;
                }
                // A tile already there with the same bytes is accepted but not counted again.
                if (added) ++*tiles;
                return true;
            },
            error);
        if (!read || !ok) return false;
    }
    for (const ChartRecord& c : order)
        if (!out.PutChart(c, error)) return false;

    std::vector<std::string> names;
    // Starts inside out, so that the first box read sets all four sides. The zooms likewise start
    // at the far ends of their ranges.
    TileBounds bounds{1e9, 90, -1e9, -90};
    int min_zoom = 24, max_zoom = 0, version = 0;
    for (const auto& m : metadata) {
        JoinNames(Value(m, "name"), &names);
        TileBounds b;
        if (ParseBounds(Value(m, "bounds"), &b)) {
            bounds.west = std::min(bounds.west, b.west);
            bounds.south = std::min(bounds.south, b.south);
            bounds.east = std::max(bounds.east, b.east);
            bounds.north = std::max(bounds.north, b.north);
        }
        // The defaults are the starting values, so an input without zooms does not move the
        // result.
        min_zoom = std::min(min_zoom, Number(m, "minzoom", 24));
        max_zoom = std::max(max_zoom, Number(m, "maxzoom", 0));
        version = std::max(version, Number(m, "version", 1));
    }
    // Still inside out means that no input had readable bounds: the whole Web Mercator world is
    // used instead.
    if (bounds.west > bounds.east) bounds = {-180, -kWebMercatorMaxLat, 180, kWebMercatorMaxLat};
    // When no input names a minzoom it is still 24 here; with a maxzoom of 14 it becomes 14.
    min_zoom = std::min(min_zoom, max_zoom);
    // As a run over the joined charts puts it: the middle of their boxes
    // (which keeps a set across 180 degrees on its charts).
    double centre_lon = (bounds.west + bounds.east) / 2;
    if (!order.empty()) {
        double west = 1e9, east = -1e9;
        for (const ChartRecord& c : order) {
            west = std::min(west, c.west);
            east = std::max(east, c.east);
        }
        // Charts of 170 to 180 and 175 to 194 have their middle at 182, which wraps to -178.
        centre_lon = orvik_geodesy::WrapLongitude((west + east) / 2);
    }
    // Format, type and description come from the first input; the check above made the format the
    // same in all of them.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"name", Joined(names)},
        {"format", Value(first, "format")},
        {"bounds", BoundsText(bounds)},
        {"center", CentreOnTile(out, bounds, centre_lon, (bounds.south + bounds.north) / 2, min_zoom)},
        {"minzoom", std::to_string(min_zoom)},
        {"maxzoom", std::to_string(max_zoom)},
        {"type", Value(first, "type").empty() ? "overlay" : Value(first, "type")},
        {"version", std::to_string(version)},
        {"description", Value(first, "description")},
    };
    if (!Value(first, "scheme").empty()) entries.push_back({"scheme", Value(first, "scheme")});
    std::string attribution = JoinedCopyright(order);
    if (attribution.empty()) {
        std::vector<std::string> parts;
        for (const auto& m : metadata) JoinNames(Value(m, "attribution"), &parts);
        attribution = Joined(parts);
    }
    if (!attribution.empty()) entries.push_back({"attribution", attribution});
    // The order matters: the metadata goes in before the commit, and the first failure skips the
    // steps after it.
    return out.SetMetadata(entries, error) && out.Commit(error) && out.Close(error);
}

}  // namespace orvik_export
