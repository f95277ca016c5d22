/*
 * Drives the plug-in for the tests and turns what it returns into text for the digests. One
 * loader, shared by the whole program, makes the charts and supplies the view conversions, so
 * LoadPlugin must succeed before a chart is opened. Opening a chart creates it, records what Init
 * logs and hands back a HostChart that owns both the chart and its file. Bitmaps and regions
 * become single lines whose wording is part of the stored digests, so a change of format changes
 * the digests.
 */
#include "plugin_host.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "toolkit/plugin_loader.h"
#include "support/log_recorder.h"

namespace {

// Null until LoadPlugin and again after UnloadPlugin. The functions that open charts or convert
// positions use it without a check.
std::unique_ptr<PluginLoader>& Loader() {
    static std::unique_ptr<PluginLoader> loader;
    return loader;
}

std::vector<std::string> LinesWithoutPath(const std::vector<std::string>& lines, const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(WithoutPath(l, path));
    return out;
}

}  // namespace

bool LoadPlugin(std::string* error) {
    Loader() = std::make_unique<PluginLoader>();
    // A failed load leaves the loader in place, since the reason is read from it.
    if (Loader()->Load(ORVIK_PLUGIN_PATH)) return true;
    *error = Loader()->error();
    return false;
}

// The code of the charts belongs to the plug-in, so they must be deleted before this.
void UnloadPlugin() { Loader().reset(); }

HostChart::HostChart(HostChart&& other) noexcept
    : file(std::move(other.file)),
      chart(other.chart),
      result(other.result),
      log(std::move(other.log)) {
    // Leaves one owner; otherwise both destructors would delete the chart.
    other.chart = nullptr;
}

HostChart::~HostChart() {
    // Messages of a chart that was not closed explicitly are dropped. The body runs before the
    // members are destroyed, so the file object outlives the chart.
    wxLogNull quiet;
    delete chart;
}

std::vector<std::string> HostChart::Close() {
    // The recorder must exist before the delete to catch its messages. Clearing the pointer
    // afterwards keeps the destructor from deleting the chart again.
    LogRecorder recorder;
    delete chart;
    chart = nullptr;
    return LinesWithoutPath(recorder.messages, path());
}

void HostChart::ToViewPixel(double lat, double lon, int* vx, int* vy, const PlugIn_ViewPort& vp) const {
    const ChartQuery& query = Loader()->query();
    ASSERT_TRUE(query.position_to_view_pixel) << "the plug-in has no view conversions";
    query.position_to_view_pixel(chart, &vp, lat, lon, vx, vy);
}

void HostChart::ToPosition(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon) const {
    const ChartQuery& query = Loader()->query();
    // A failed ASSERT returns from this function only: the test goes on with lat and lon as the
    // caller set them.
    ASSERT_TRUE(query.view_pixel_to_position) << "the plug-in has no view conversions";
    query.view_pixel_to_position(chart, &vp, vx, vy, lat, lon);
}

std::string WithoutPath(std::string text, const std::string& path) {
    // An empty string is found at every position, so the loop below would never end.
    if (path.empty()) return text;
    for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
        text.replace(at, path.size(), "<path>");
    return text;
}

static HostChart Open(std::unique_ptr<TempChartFile> file, const std::string& path, int flags) {
    HostChart c;
    c.file = std::move(file);
    c.chart = Loader()->CreateChart();
    // The result keeps its initial -1, so callers that test for 0 do not use the null chart.
    if (!c.chart) {
        ADD_FAILURE() << "the plug-in made no chart";
        return c;
    }
    // Starts after the chart is made, so the log holds the messages of Init alone.
    LogRecorder recorder;
    c.result = c.chart->Init(wxString::FromUTF8(path.c_str()), flags);
    c.log = LinesWithoutPath(recorder.messages, path);
    return c;
}

HostChart OpenChart(const std::vector<uint8_t>& bytes, int flags) {
    auto file = std::make_unique<TempChartFile>(std::string(bytes.begin(), bytes.end()));
    // Copied before the call, because the pointer may already have been moved from when the other
    // arguments are evaluated.
    const std::string path = file->path();
    return Open(std::move(file), path, flags);
}

HostChart OpenPath(const std::string& path, int flags) { return Open(nullptr, path, flags); }

// 1e300 lies far above any real scale, so the nearest preferred one is the largest; if that is
// 6.4, the result is 0.1.
double NativePPM(PlugInChartBase& chart) { return chart.GetNearestPreferredScalePPM(1e300) / 64; }

void AddBitmap(CaseDigest& digest, const wxBitmap* bitmap, const wxRegion& region) {
    if (!bitmap || !bitmap->IsOk()) {
        digest.Line("bitmap none");
        return;
    }
    const wxImage image = bitmap->ConvertToImage();
    const int w = image.GetWidth(), h = image.GetHeight();
    // Outside the region the host shows nothing of the bitmap, and the
    // chart need not have drawn there.
    CaseDigest pixels;
    for (wxRegionIterator it(region); it; ++it) {
        // Clipping to the image keeps a region larger than the bitmap from reading outside its
        // data; a rectangle wholly outside adds no rows.
        const wxRect r = it.GetRect().Intersect(wxRect(0, 0, w, h));
        for (int y = r.y; y < r.y + r.height; y++)
            pixels.Bytes(image.GetData() + 3 * (static_cast<size_t>(y) * w + r.x), 3 * static_cast<size_t>(r.width));
    }
    digest.Line("bitmap " + std::to_string(w) + "x" + std::to_string(h) + " region " + RegionText(region) +
                " pixels " + Hex64(pixels.value()));
}

void AddBitmap(CaseDigest& digest, const wxBitmap* bitmap) {
    // Checked here too, as the size is read before the other overload can test the bitmap.
    if (!bitmap || !bitmap->IsOk()) {
        digest.Line("bitmap none");
        return;
    }
    AddBitmap(digest, bitmap, wxRegion(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
}

std::string RectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string RegionText(const wxRegion& region) {
    std::string text;
    // Rectangles are joined in the iterator's order, as in "0,0,90,33;0,40,6,2".
    for (wxRegionIterator it(region); it; ++it) text += (text.empty() ? "" : ";") + RectText(it.GetRect());
    return text.empty() ? "empty" : text;
}
