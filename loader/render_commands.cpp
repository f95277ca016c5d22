// orvik render, thumb and bits: pictures of a chart through the host's
// drawing requests.
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/image.h>

#include "loader/chart_open.h"
#include "loader/commands.h"
#include "loader/file_names.h"
#include "loader/ui_text.h"
#include "loader/view_options.h"

namespace {

bool SavePng(const wxImage& image, const std::string& path) {
    if (!image.IsOk() || !image.SaveFile(PathFromBytes(path), wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "orvik: %s %s\n", UiUtf8("cannot write").c_str(), PrintableName(path).c_str());
        return false;
    }
    return true;
}

std::string ChartArgument(const CommandContext& c) {
    return c.args.values.empty() ? DefaultSampleChart() : c.args.values[0];
}

// The picture's file: -o FILE, else a name of the command's own in the
// current folder.
std::string OutputPath(const CommandContext& c, const char* fallback) { return c.args.Get("-o", fallback); }

}  // namespace

int RunRender(CommandContext& c) {
    if (c.args.values.size() > 1) return 2;
    const std::string out = OutputPath(c, "view.png");
    ChartHandle chart = OpenChart(c, ChartArgument(c), 0);
    if (!chart) return 1;
    ViewOptions view;
    if (!ReadViewOptions(c.args, *chart, 1024, 768, &view)) return 2;
    chart->SetColorScheme(view.scheme, true);
    const wxRegion region(0, 0, view.vp.pix_width, view.vp.pix_height);
    wxBitmap& bitmap = chart->RenderRegionView(view.vp, region);
    if (!bitmap.IsOk()) {
        std::fprintf(stderr, "orvik: %s\n", UiUtf8("the chart drew nothing for this view").c_str());
        return 1;
    }
    if (!SavePng(bitmap.ConvertToImage(), out)) return 1;
    std::printf("%s: %d x %d view at %.9g pixels per metre (1:%.0f on a 96 dpi display), centre %.7f %.7f, "
                "raster scale factor %g\n",
                PrintableName(out).c_str(), view.vp.pix_width, view.vp.pix_height, view.vp.view_scale_ppm,
                view.vp.chart_scale, view.vp.clat, view.vp.clon, chart->GetRasterScaleFactor());
    return 0;
}

int RunThumb(CommandContext& c) {
    if (c.args.values.size() > 1) return 2;
    const std::string out = OutputPath(c, "thumb.png");
    int width = 200, height = 200;
    if (c.args.Has("--size") && !ParseSize(c.args.Get("--size"), &width, &height, kMaxThumbSide)) {
        std::fprintf(stderr, "orvik: %s\n", SizeLimitText(kMaxThumbSide).c_str());
        return 2;
    }
    int scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    if (c.args.Has("--scheme") && !ParseScheme(c.args.Get("--scheme"), &scheme)) {
        std::fprintf(stderr, "orvik: %s\n", UiUtf8("--scheme takes day, dusk or night").c_str());
        return 2;
    }
    ChartHandle chart = OpenChart(c, ChartArgument(c), 0);
    if (!chart) return 1;
    wxBitmap* thumbnail = chart->GetThumbnail(width, height, scheme);
    if (!thumbnail || !thumbnail->IsOk()) {
        std::fprintf(stderr, "orvik: %s\n", UiUtf8("the chart made no thumbnail").c_str());
        return 1;
    }
    if (!SavePng(thumbnail->ConvertToImage(), out)) return 1;
    std::printf("%s: %d x %d thumbnail", PrintableName(out).c_str(), thumbnail->GetWidth(), thumbnail->GetHeight());
    // The chart keeps its shape and never magnifies: a thumbnail may be
    // smaller than asked.
    if (thumbnail->GetWidth() < width || thumbnail->GetHeight() < height)
        std::printf(UiUtf8(" (smaller than the %d x %d asked: the chart keeps its shape)").c_str(), width, height);
    std::printf("\n");
    return 0;
}

int RunBits(CommandContext& c) {
    int r[4] = {0, 0, 0, 0};
    if (c.args.values.size() > 1) return 2;
    if (!c.args.Has("--rect") || !ParseInts(c.args.Get("--rect"), r, 4) || r[2] <= 0 || r[3] <= 0 ||
        static_cast<long long>(r[2]) * r[3] > 100000000LL) {
        std::fprintf(stderr, "orvik: %s\n", UiUtf8("--rect takes x,y,w,h (w and h positive, at most 100 million pixels)").c_str());
        return 2;
    }
    int step = 1;
    if (c.args.Has("--step") && (!ParseInts(c.args.Get("--step"), &step, 1) || step < 1)) {
        std::fprintf(stderr, "orvik: %s\n", UiUtf8("--step takes a positive integer").c_str());
        return 2;
    }
    ChartHandle chart = OpenChart(c, ChartArgument(c), 0);
    if (!chart) return 1;
    wxRect rect(r[0], r[1], r[2], r[3]);
    const size_t bytes = static_cast<size_t>(3) * r[2] * static_cast<size_t>(r[3]);
    std::vector<unsigned char> bgr(bytes, 0);
    chart->GetChartBits(rect, bgr.data(), step);
    const std::string out = OutputPath(c, c.args.Has("--raw") ? "bits.bgr" : "bits.png");
    if (c.args.Has("--raw")) {
        FILE* f = std::fopen(out.c_str(), "wb");
        if (!f || std::fwrite(bgr.data(), 1, bytes, f) != bytes) {
            if (f) std::fclose(f);
            std::fprintf(stderr, "orvik: %s %s\n", UiUtf8("cannot write").c_str(), PrintableName(out).c_str());
            return 1;
        }
        std::fclose(f);
    } else {
        // The PNG shows true colours: the host's buffer is B,G,R.
        wxImage image(r[2], r[3], false);
        unsigned char* rgb = image.GetData();
        for (size_t i = 0; i < bytes; i += 3) {
            rgb[i] = bgr[i + 2];
            rgb[i + 1] = bgr[i + 1];
            rgb[i + 2] = bgr[i];
        }
        if (!SavePng(image, out)) return 1;
    }
    std::printf("%s: %d x %d pixels from %d,%d%s\n", PrintableName(out).c_str(), r[2], r[3], r[0], r[1],
                c.args.Has("--raw") ? " (B,G,R bytes)" : "");
    return 0;
}
