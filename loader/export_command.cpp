// orvik export: the whole chart as a georeferenced GeoTIFF, read band by
// band through the host's pixel requests.
#include <array>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "export/geotiff_file.h"
#include "loader/chart_locator.h"
#include "loader/chart_open.h"
#include "loader/commands.h"
#include "loader/export_georef.h"
#include "loader/export_text.h"
#include "loader/view_options.h"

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

void PrintPlacement(const ChartLocator& chart, double difference, size_t references) {
    std::printf(ExportText(ORVIK_TEXT("Bounds (left,bottom,right,top): %.7f,%.7f,%.7f,%.7f\n")).c_str(), chart.west(),
                chart.south(), chart.east(), chart.north());
    if (difference < 0)
        std::printf("%s\n", ExportText(ORVIK_TEXT("The chart has no reference points to check against.")).c_str());
    else
        std::printf(ExportText(ORVIK_TEXT("Largest difference from the chart's own conversion at its %d reference "
                                          "points: %.4f m\n"))
                        .c_str(),
                    static_cast<int>(references), difference);
}

}  // namespace

int RunExport(CommandContext& c) {
    if (c.args.values.size() != 1) {
        std::fprintf(stderr, "%s\n",
                     ExportText(ORVIK_TEXT("usage: orvik export CHART -o chart.tif [--scheme day|dusk|night] [--rgb]"))
                         .c_str());
        return 2;
    }
    int scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    if (!ReadExportScheme(c.args, &scheme)) return 2;
    const std::string out = c.args.Get("-o", "chart.tif");
    ChartHandle chart = OpenChart(c, c.args.values[0], 0);
    if (!chart) return 1;
    std::string error;
    std::unique_ptr<ChartLocator> locator = ChartLocator::Make(*chart, &error);
    if (!locator) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        return 1;
    }
    chart->SetColorScheme(scheme, true);

    const bool rgb = c.args.Has("--rgb");
    const int width = locator->width(), height = locator->height();
    GeoTiffFile tiff;
    if (!tiff.Open(out, width, height, rgb ? 3 : 1, &error)) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        return 1;
    }
    const int band = GeoTiffFile::kTileSize;
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * band * 3);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * band * (rgb ? 3 : 1));
    ColourIndex colours;
    for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        wxRect rect(0, y, width, rows);
        if (!chart->GetChartBits(rect, bgr.data(), 1)) {
            std::fprintf(stderr, "orvik: %s\n", ExportText(ORVIK_TEXT("the chart's pixels could not be read")).c_str());
            return 1;
        }
        const size_t n = static_cast<size_t>(width) * rows;
        if (rgb) {
            for (size_t i = 0; i < n; i++) {
                pixels[3 * i] = bgr[3 * i + 2];
                pixels[3 * i + 1] = bgr[3 * i + 1];
                pixels[3 * i + 2] = bgr[3 * i];
            }
        } else if (!colours.Map(bgr.data(), n, pixels.data())) {
            std::fprintf(stderr, "orvik: %s\n",
                         ExportText(ORVIK_TEXT("the chart has more than 256 colours: use --rgb")).c_str());
            return 1;
        }
        if (!tiff.WriteBand(pixels.data(), rows, &error)) {
            std::fprintf(stderr, "orvik: %s\n", error.c_str());
            return 1;
        }
    }
    if (!rgb) tiff.SetPalette(colours.colours());
    const orvik_export::GeoTiffGeoreference georef = BuildGeoTiffGeoreference(*locator);
    if (!tiff.Finish(georef, &error)) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        return 1;
    }
    std::printf(ExportText(ORVIK_TEXT("%s: %d x %d pixels, %s\n")).c_str(), out.c_str(), width, height,
                rgb ? ExportText(ORVIK_TEXT("R,G,B")).c_str()
                    : ExportText(ORVIK_TEXT("palette of the chart's colours")).c_str());
    std::printf(ExportText(ORVIK_TEXT("Georeference: %s\n")).c_str(), DescribeGeoreference(georef).c_str());
    PrintPlacement(*locator, LargestReferenceDifference(*locator, georef), locator->reference_pixels().size());
    return 0;
}
