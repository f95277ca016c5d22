// orvik render, thumb and bits: pictures of a chart through the host's
// drawing requests, each written through an output file that replaces the
// old one only when it is complete.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/image.h>

#include "loader/commands.h"
#include "toolkit/chart_open.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/image_output.h"
#include "toolkit/output_file.h"
#include "toolkit/position_text.h"
#include "toolkit/ui_text.h"
#include "toolkit/view_options.h"

namespace {


bool SavePng(const wxImage& image, OutputFile& out) {
    std::string error;
    if (WritePngOutput(image, out, &error)) return true;
    Fail(kExitFailed, error);
    return false;
}

std::string ChartArgument(const CommandContext& c) {
    return c.args.values.empty() ? DefaultSampleChart() : c.args.values[0];
}

// The picture's file: -o FILE, else a name of the command's own in the
// current folder; refused before any work when it is the chart itself, a
// folder, or a file that exists (without --force). 0 when it is ready.
int PrepareOutput(const CommandContext& c, const char* fallback, OutputFile* out) {
    std::string error;
    const int status = out->Open(c.args.Get("-o", fallback), {ChartArgument(c)}, c.args.Has("--force"), &error);
    if (status != 0) Fail(status, error);
    return status;
}

int AtMostOneChart(const CommandContext& c) {
    return Mistake(UiFormat("{} takes at most one CHART", c.args.command), c.args.command);
}

}  // namespace

int RunRender(CommandContext& c) {
    if (c.args.values.size() > 1) return AtMostOneChart(c);
    OutputFile out;
    if (const int status = PrepareOutput(c, "view.png", &out)) return status;
    ChartHandle chart = OpenChart(c, ChartArgument(c), 0);
    if (!chart) return kExitFailed;
    ViewOptions view;
    if (!ReadViewOptions(c.args, *chart, 1024, 768, &view)) return kExitMistake;
    chart->SetColorScheme(view.scheme, true);
    const wxRegion region(0, 0, view.vp.pix_width, view.vp.pix_height);
    wxBitmap& bitmap = chart->RenderRegionView(view.vp, region);
    if (!bitmap.IsOk()) return Fail(kExitFailed, UiUtf8("the chart drew nothing for this view"));
    if (!SavePng(bitmap.ConvertToImage(), out)) return kExitFailed;
    std::fputs((PrintableName(out.target()) + ": " +
                UiFormat("{} x {} view at {:.9g} pixels per metre (1:{:.0f} on a 96 dpi display), centre {:.7f} {:.7f}, "
                         "raster scale factor {:g}",
                         view.vp.pix_width, view.vp.pix_height, view.vp.view_scale_ppm, view.vp.chart_scale, view.vp.clat,
                         view.vp.clon, chart->GetRasterScaleFactor()) +
                "\n")
                   .c_str(),
               stdout);
    // A view beside the chart is written as asked (the no-chart black), but
    // not without a word.
    wxRegion valid;
    chart->GetValidCanvasRegion(view.vp, &valid);
    if (valid.IsEmpty()) {
        _ExtentPI e;
        chart->GetChartExtent(&e);
        Note(UiFormat("the view centred at {}  {} shows nothing of the chart, which lies within latitude {:.4f} to "
                      "{:.4f}, longitude {:.4f} to {:.4f}",
                      FormatDegreesMinutes(view.vp.clat, Axis::kLatitude),
                      FormatDegreesMinutes(view.vp.clon, Axis::kLongitude), e.SLAT, e.NLAT, e.WLON, e.ELON));
    }
    return kExitOk;
}

int RunThumb(CommandContext& c) {
    if (c.args.values.size() > 1) return AtMostOneChart(c);
    const int width = c.args.Has("--size") ? c.args.First("--size") : 200;
    const int height = c.args.Has("--size") ? c.args.Second("--size") : 200;
    const int scheme = c.args.Has("--scheme") ? c.args.First("--scheme") : PI_GLOBAL_COLOR_SCHEME_DAY;
    OutputFile out;
    if (const int status = PrepareOutput(c, "thumb.png", &out)) return status;
    ChartHandle chart = OpenChart(c, ChartArgument(c), 0);
    if (!chart) return kExitFailed;
    wxBitmap* thumbnail = chart->GetThumbnail(width, height, scheme);
    if (!thumbnail || !thumbnail->IsOk()) return Fail(kExitFailed, UiUtf8("the chart made no thumbnail"));
    if (!SavePng(thumbnail->ConvertToImage(), out)) return kExitFailed;
    const int tw = thumbnail->GetWidth(), th = thumbnail->GetHeight();
    std::string line = PrintableName(out.target()) + ": " + UiFormat("{} x {} thumbnail", tw, th);
    // The chart keeps its shape and is reduced by a whole number of its
    // pixels, never magnified: a thumbnail may be smaller than asked, or
    // (for a chart whose shape differs from the request's) up to twice as
    // large in one direction.
    if (tw <= width && th <= height && (tw < width || th < height))
        line += UiFormat(" (smaller than the {} x {} asked: the chart keeps its shape)", width, height);
    else if (tw > width || th > height) {
        const int reduction = std::max(1, chart->GetSize_X() / std::max(1, tw));
        line += reduction == 1
                    ? UiFormat(" (larger than the {} x {} asked: the chart keeps its shape and is not reduced)", width,
                               height)
                    : UiFormat(" (larger than the {} x {} asked: the chart keeps its shape and is reduced by whole "
                               "steps, 1 pixel in {})",
                               width, height, reduction);
    }
    std::fputs((line + "\n").c_str(), stdout);
    return kExitOk;
}

int RunBits(CommandContext& c) {
    if (c.args.values.size() > 1) return AtMostOneChart(c);
    const char* rect_mistake = UI_TEXT("--rect takes x,y,w,h (w and h positive, at most 100 million pixels)");
    if (!c.args.Has("--rect")) return Fail(kExitMistake, UiUtf8(rect_mistake));
    const std::vector<double>& r = c.args.Numbers("--rect");
    const int x = static_cast<int>(r[0]), y = static_cast<int>(r[1]), w = static_cast<int>(r[2]),
              h = static_cast<int>(r[3]);
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > 100000000LL) return Fail(kExitMistake, UiUtf8(rect_mistake));
    const int step = c.args.Has("--step") ? c.args.Integer("--step") : 1;
    const bool raw = c.args.Has("--raw");
    OutputFile out;
    if (const int status = PrepareOutput(c, raw ? "bits.bgr" : "bits.png", &out)) return status;
    ChartHandle chart = OpenChart(c, ChartArgument(c), 0);
    if (!chart) return kExitFailed;
    wxRect rect(x, y, w, h);
    const size_t bytes = static_cast<size_t>(3) * w * static_cast<size_t>(h);
    std::vector<unsigned char> bgr(bytes, 0);
    chart->GetChartBits(rect, bgr.data(), step);
    if (raw) {
        std::string error;
        if (!out.WriteAll(bgr.data(), bytes, &error) || !out.Commit(&error)) return Fail(kExitFailed, error);
    } else {
        // The PNG shows true colours: the host's buffer is B,G,R.
        wxImage image(w, h, false);
        unsigned char* rgb = image.GetData();
        for (size_t i = 0; i < bytes; i += 3) {
            rgb[i] = bgr[i + 2];
            rgb[i + 1] = bgr[i + 1];
            rgb[i + 2] = bgr[i];
        }
        if (!SavePng(image, out)) return kExitFailed;
    }
    std::string line = PrintableName(out.target()) + ": " + UiFormat("{} x {} pixels from {},{}", w, h, x, y);
    if (raw) line += " " + UiUtf8("(B,G,R bytes)");
    // The host's sub-sampling writes every step-th row and column at its
    // own place, and the last column of those rows, and leaves the others
    // as they were: black here.
    if (step > 1)
        line += " " + UiFormat("(step {}: one row and one column in {} written, with the last column, the pixels "
                               "between them black)",
                               step, step);
    std::fputs((line + "\n").c_str(), stdout);
    return kExitOk;
}

ORVIK_COMMAND(render, RunRender)
ORVIK_COMMAND(thumb, RunThumb)
ORVIK_COMMAND(bits, RunBits)
