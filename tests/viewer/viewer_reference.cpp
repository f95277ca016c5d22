// The viewer's test companion.
//
//   viewer_reference run SCRIPT [--size WxH] [--out DIR]
//     makes the plug-in calls that a host makes for the script's steps,
//     directly, without a window: every new view is offered to AdjustVP, then
//     the valid canvas region is asked for and the whole of it rendered with
//     RenderRegionView; the picture is the chart's bitmap inside the valid
//     region and the no-chart colour outside it. Writes the screenshots into
//     DIR and prints the view port of each as the viewer does.
//   viewer_reference compare A.png B.png [x,y,w,h]
//     compares the pixel bytes of two pictures, within the rectangle if given.
//   viewer_reference colour A.png [X,Y]
//     prints the colour of pixel X,Y, or without it the one colour of the
//     whole picture ("mixed" when it has more than one).
//   viewer_reference brightness A.png x,y,w,h
//     prints the mean and the largest luminance (0 to 255) in the rectangle.
//   viewer_reference screen DUMP.xwd X,Y A.png
//     compares the picture with the screen dump's pixels at X,Y.
// Exit status 0 when the pictures agree, 1 when they differ, 2 on errors.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "toolkit/chart_positions.h"
#include "toolkit/plugin_loader.h"
#include "toolkit/view_options.h"
#include "viewer/no_chart_colour.h"
#include "viewer/script_steps.h"
#include "viewer/view_navigation.h"

namespace {

// Plays a script against a chart plug-in, and compares or measures the pictures. main picks the
// mode from the first argument and returns the mode's result as the exit status. In a run, a step
// edits a copy of the current view, Host::Offer passes it through AdjustVP and keeps the outcome,
// and Host::Paint redraws the picture that a later screenshot step saves. Compare and Screen give
// Report a callback that fetches the second picture's pixel, so the counting and the wording are
// shared. The constant turns 96 pixels per inch into pixels per metre, about 3779.5.
const double kDisplayPPM = 96.0 / 0.0254;

// Holds what one run carries from step to step. picture and valid describe the last Paint, so a
// screenshot needs no drawing of its own. The chart pointer is set and deleted by Run, not by this
// struct.
struct Host {
    PlugInChartBase* chart = nullptr;
    PlugIn_ViewPort vp;  // current view, invalid until the first one
    // Picks the no-chart colour in Paint. It has to match the scheme last given to the chart, or
    // the chart and its surroundings would be in different schemes.
    int scheme = 1;
    wxImage picture;
    wxRect valid;

    // Takes the view by value because AdjustVP may change it. The fields that follow from size and
    // scale are filled in first, so callers set only centre, scale and size.
    void Offer(PlugIn_ViewPort proposed) {
        proposed.bValid = true;
        proposed.rv_rect = wxRect(0, 0, proposed.pix_width, proposed.pix_height);
        // The scale denominator is the display's pixels per metre over the view's: a view of
        // 0.0756 pixels per metre gives about 50000.
        proposed.chart_scale = static_cast<float>(kDisplayPPM / proposed.view_scale_ppm);
        // The plug-in gets the previous view and the proposed one. What it leaves in proposed
        // becomes the current view, so the next step starts from the adjusted values and not from
        // those the script asked for.
        chart->AdjustVP(vp, proposed);
        vp = proposed;
        Paint();
    }

    void Paint() {
        const int w = vp.pix_width, h = vp.pix_height;
        // The false leaves the new pixels unset, which is fine only because the next lines fill
        // the whole picture with the background.
        picture = wxImage(w, h, false);
        const wxColour bg = NoChartColour(scheme);
        picture.SetRGB(wxRect(0, 0, w, h), bg.Red(), bg.Green(), bg.Blue());
        wxRegion region;
        chart->GetValidCanvasRegion(vp, &region);
        // The bounding box stands for the region, clipped to the canvas so that the row copy below
        // stays inside picture. An empty region leaves the plain background and a valid rectangle
        // of zeros.
        valid = region.IsEmpty() ? wxRect() : region.GetBox().Intersect(wxRect(0, 0, w, h));
        if (valid.IsEmpty()) return;
        wxBitmap& bitmap = chart->RenderRegionView(vp, wxRegion(valid));
        if (!bitmap.IsOk()) return;
        const wxImage drawn = bitmap.ConvertToImage();
        // The bitmap is read at the same view coordinates as the picture is written, but each side
        // uses its own row width. With valid.x 10 in a picture 800 wide, row 2 is written from
        // byte 3 * (2 * 800 + 10) = 4830.
        for (int y = valid.y; y < valid.GetBottom() + 1; y++)
            std::copy_n(drawn.GetData() + 3 * (static_cast<size_t>(y) * drawn.GetWidth() + valid.x), 3 * valid.width,
                        picture.GetData() + 3 * (static_cast<size_t>(y) * w + valid.x));
    }
};

int Run(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string script = argv[2], out = ".", chart_path = ORVIK_SAMPLE_CHART;
    int width = 800, height = 600;
    // Options are read in pairs. A size that ParseSize turns down fails its branch and falls
    // through to the last else, so it ends the run with 2 just as an unknown option does.
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--out") out = argv[i + 1];
        else if (opt == "--size" && ParseSize(argv[i + 1], &width, &height, kMaxViewSide)) {}
        else if (opt == "--chart") chart_path = argv[i + 1];
        else return 2;
    }
    // The whole script is read before the plug-in is loaded, so a mistake in its last line stops
    // the run before any picture is written.
    std::vector<ScriptStep> steps;
    std::string error;
    if (!ReadScript(script, &steps, &error)) {
        std::fprintf(stderr, "viewer_reference: %s\n", error.c_str());
        return 2;
    }
    PluginLoader loader;
    if (!loader.Load(ORVIK_PLUGIN_PATH)) {
        std::fprintf(stderr, "viewer_reference: %s\n", loader.error().c_str());
        return 2;
    }
    Host host;
    host.chart = loader.CreateChart();
    // Three conditions share one message: the plug-in made a chart, it offers the
    // pixel-to-position query that panning needs, and Init returned 0, its value for success.
    if (!host.chart || !loader.query().view_pixel_to_position || host.chart->Init(wxString::FromUTF8(chart_path.c_str()), 0) != 0) {
        std::fprintf(stderr, "viewer_reference: %s does not open\n", chart_path.c_str());
        return 2;
    }
    PlugInChartBase& chart = *host.chart;
    // Must come before the first Offer, since Offer paints at once.
    chart.SetColorScheme(host.scheme, true);
    // The chart opens as Home shows it: all of it, its raster's middle at
    // the centre (the viewer's own navigation, view_navigation.h).
    PlugIn_ViewPort first;
    first.pix_width = width;
    first.pix_height = height;
    host.Offer(WholeChartView(chart, &loader.query(), first, kDisplayPPM));

    int status = 0;
    for (const ScriptStep& s : steps) {
        // Steps change this copy, never host.vp, so a step that breaks out early leaves the
        // current view untouched.
        PlugIn_ViewPort p = host.vp;
        switch (s.kind) {
            case ScriptStep::kSize:
                // An unchanged size is not offered again, which spares the plug-in an extra
                // AdjustVP call with the same view.
                if (s.width == p.pix_width && s.height == p.pix_height) break;
                p.pix_width = s.width;
                p.pix_height = s.height;
                host.Offer(p);
                break;
            case ScriptStep::kCenter:
                p.clat = s.a;
                p.clon = s.b;
                host.Offer(p);
                break;
            case ScriptStep::kScale:
            case ScriptStep::kPPM:
                // kScale gives a denominator and kPPM the pixels per metre themselves: a scale of
                // 50000 becomes 3779.5 / 50000, about 0.0756.
                p.view_scale_ppm = s.kind == ScriptStep::kScale ? kDisplayPPM / s.a : s.a;
                host.Offer(p);
                break;
            case ScriptStep::kPan:
                // A pan makes the position at the middle minus the offset the new centre. In an
                // 800x600 view a pan of 100,0 takes the position now at pixel 300,300.
                if (s.width == 0 && s.height == 0) break;
                // The point under the pointer stays under it.
                ViewPixelToPosition(chart, loader.query(), p, p.pix_width / 2 - s.width, p.pix_height / 2 - s.height,
                                    &p.clat, &p.clon);
                host.Offer(p);
                break;
            case ScriptStep::kZoom: {
                const double ppm = ZoomedScalePPM(chart, p, s.in, kDisplayPPM);
                // Getting exactly the present scale back means that the zoom has nowhere to go, so
                // no new view is offered.
                if (ppm == p.view_scale_ppm) break;
                p.view_scale_ppm = ppm;
                host.Offer(p);
                break;
            }
            case ScriptStep::kZoomNative:
                // 1e300 lies beyond any real scale, so the nearest preferred one is the largest
                // that the chart names; the view takes a sixty-fourth of it.
                p.view_scale_ppm = chart.GetNearestPreferredScalePPM(1e300) / 64;
                host.Offer(p);
                break;
            case ScriptStep::kZoomChart: host.Offer(WholeChartView(chart, &loader.query(), p, kDisplayPPM)); break;
            case ScriptStep::kScheme:
                // The view stays the same, so AdjustVP is skipped and only the picture is redrawn.
                // Both the host's and the chart's scheme must be set before Paint, which uses the
                // two together.
                host.scheme = s.scheme;
                chart.SetColorScheme(s.scheme, true);
                host.Paint();
                break;
            case ScriptStep::kScreenshot: {
                std::string name = s.path;
                // Only the last part of the script's path is used, so shots/a.png lands in DIR as
                // a.png. The line printed below keeps the full path from the script.
                const size_t slash = name.rfind('/');
                if (slash != std::string::npos) name = name.substr(slash + 1);
                // A failed save is remembered in status, but the remaining steps still run and
                // print.
                if (!host.picture.SaveFile(wxString::FromUTF8((out + "/" + name).c_str()), wxBITMAP_TYPE_PNG))
                    status = 2;
                const PlugIn_ViewPort& vp = host.vp;
                // 17 significant digits are enough to tell any two doubles apart, so the printed
                // views can be compared exactly.
                std::printf("screenshot %s: centre %.17g %.17g ppm %.17g size %dx%d scheme %d valid %d,%d,%d,%d\n",
                            s.path.c_str(), vp.clat, vp.clon, vp.view_scale_ppm, vp.pix_width, vp.pix_height,
                            host.scheme, host.valid.x, host.valid.y, host.valid.width, host.valid.height);
                break;
            }
            case ScriptStep::kWait: break;
            // A break would leave only the switch; the goto also leaves the loop and still reaches
            // the clean-up.
            case ScriptStep::kQuit: goto done;
            // What the viewer draws over the chart, or prints about itself.
            case ScriptStep::kOverlays:
            case ScriptStep::kState:
            case ScriptStep::kWindowShot: break;
            case ScriptStep::kGoto:
            case ScriptStep::kMeasure:
                std::fprintf(stderr, "viewer_reference: line %d: a step it does not model\n", s.line);
                return 2;
        }
    }
done:
    // The chart's code lives in the plug-in, so the chart goes while loader is still in scope.
    delete host.chart;
    return status;
}

// The type is fixed to PNG, so the handler that main registers must be in place before this is
// called.
bool LoadPng(const std::string& path, wxImage* image) {
    if (!image->LoadFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG) || !image->IsOk()) {
        std::fprintf(stderr, "viewer_reference: cannot read %s\n", path.c_str());
        return false;
    }
    return true;
}

// Counts differing pixels of a within r against b at (bx, by) + r's offset.
int Report(const std::string& what, const wxImage& a, const wxRect& r,
           const std::function<void(int, int, unsigned char*)>& other) {
    // Pixels are visited row by row, so the first difference is the topmost one, and the leftmost
    // in its row. Only its place and two colours are kept; the others are just counted.
    long differ = 0;
    int fx = -1, fy = -1;
    unsigned char first_a[3] = {0, 0, 0}, first_b[3] = {0, 0, 0};
    for (int y = r.y; y < r.y + r.height; y++) {
        for (int x = r.x; x < r.x + r.width; x++) {
            const unsigned char* pa = a.GetData() + 3 * (static_cast<size_t>(y) * a.GetWidth() + x);
            unsigned char pb[3];
            other(x, y, pb);
            if (pa[0] != pb[0] || pa[1] != pb[1] || pa[2] != pb[2]) {
                if (differ++ == 0) {
                    fx = x, fy = y;
                    std::copy_n(pa, 3, first_a);
                    std::copy_n(pb, 3, first_b);
                }
            }
        }
    }
    if (differ == 0) {
        std::printf("%s: all %ld pixels agree\n", what.c_str(), static_cast<long>(r.width) * r.height);
        return 0;
    }
    std::printf("%s: %ld of %ld pixels differ, the first at %d,%d: %d,%d,%d against %d,%d,%d\n", what.c_str(), differ,
                static_cast<long>(r.width) * r.height, fx, fy, first_a[0], first_a[1], first_a[2], first_b[0],
                first_b[1], first_b[2]);
    return 1;
}

int Compare(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    wxImage a, b;
    if (!LoadPng(argv[2], &a) || !LoadPng(argv[3], &b)) return 2;
    // Unequal sizes are a result (1) and not an error (2). Past this point one rectangle fits both
    // pictures.
    if (a.GetSize() != b.GetSize()) {
        std::printf("%s %s: sizes differ, %dx%d against %dx%d\n", argv[2], argv[3], a.GetWidth(), a.GetHeight(),
                    b.GetWidth(), b.GetHeight());
        return 1;
    }
    wxRect r(0, 0, a.GetWidth(), a.GetHeight());
    if (argc == 5) {
        int v[4];
        if (!ParseInts(argv[4], v, 4)) return 2;
        // Clipping to the picture keeps Report from reading outside the pixel data when the given
        // rectangle sticks out.
        r = wxRect(v[0], v[1], v[2], v[3]).Intersect(r);
    }
    return Report(std::string(argv[2]) + " " + argv[3], a, r, [&](int x, int y, unsigned char* out) {
        std::copy_n(b.GetData() + 3 * (static_cast<size_t>(y) * b.GetWidth() + x), 3, out);
    });
}

int Colour(int argc, char** argv) {
    wxImage a;
    if ((argc != 3 && argc != 4) || !LoadPng(argv[2], &a)) return 2;
    const unsigned char* p = a.GetData();
    const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    if (argc == 4) {
        int xy[2];
        if (!ParseInts(argv[3], xy, 2) || !wxRect(a.GetSize()).Contains(xy[0], xy[1])) return 2;
        p += 3 * (static_cast<size_t>(xy[1]) * a.GetWidth() + xy[0]);
    } else {
        // Every pixel is compared with the first one, so the loop starts at 1 and stops at the
        // first that differs.
        for (size_t i = 1; i < n; i++) {
            if (p[3 * i] != p[0] || p[3 * i + 1] != p[1] || p[3 * i + 2] != p[2]) {
                std::printf("mixed\n");
                return 1;
            }
        }
    }
    std::printf("%d,%d,%d\n", p[0], p[1], p[2]);
    return 0;
}

// The words of an xwd header are stored with the highest byte first, whatever the machine: 00 00
// 00 64 in hex reads as 100.
uint32_t Big32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Moves the masked bits down by the position of the mask's lowest set bit: pixel 0x336699 with
// mask 0x00FF00 shifts by 8 and gives 0x66. The value is not rescaled, so it spans 0 to 255 only
// for a mask of 8 bits. The early return matters because the loop looks for a set bit, which a
// zero mask lacks.
unsigned char Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) shift++;
    return static_cast<unsigned char>((pixel & mask) >> shift);
}

// A screen dump made by xwd of a true-colour screen (Z format, 24 or 32
// bits per pixel).
int Screen(int argc, char** argv) {
    if (argc != 5) return 2;
    std::ifstream file(argv[2], std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int origin[2];
    wxImage a;
    // The fixed part of an xwd header is 25 words, 100 bytes, so the reads below stay inside the
    // data. A file that cannot be opened gives no bytes and ends here too.
    if (d.size() < 100 || !ParseInts(argv[3], origin, 2) || !LoadPng(argv[4], &a)) return 2;
    const uint32_t header = Big32(&d[0]), format = Big32(&d[8]), width = Big32(&d[16]), height = Big32(&d[20]),
                   byte_order = Big32(&d[28]), bpp = Big32(&d[44]), line = Big32(&d[48]), red = Big32(&d[56]),
                   green = Big32(&d[60]), blue = Big32(&d[64]), colours = Big32(&d[76]);
    // The pixels follow the header, whose stated length includes the window name, and a colour
    // table of 12 bytes an entry. A header of 107 bytes with 256 colours puts them at 107 + 3072 =
    // 3179.
    const size_t start = size_t(header) + size_t(colours) * 12;
    // Format 2 is the Z format, where each pixel's bytes lie together. The sum is done in size_t
    // so that large header values are not cut to 32 bits.
    if (format != 2 || (bpp != 24 && bpp != 32) || start + size_t(line) * height > d.size()) {
        std::fprintf(stderr, "viewer_reference: %s is no true-colour dump of 24 or 32 bits\n", argv[2]);
        return 2;
    }
    const wxRect shown = wxRect(origin[0], origin[1], a.GetWidth(), a.GetHeight());
    // Also turns down a negative X or Y, which would point before the first pixel.
    if (!wxRect(0, 0, width, height).Contains(shown)) {
        std::printf("%s: the picture lies off the screen\n", argv[4]);
        return 1;
    }
    const int bytes = bpp / 8;
    return Report(std::string(argv[4]) + " on the screen", a, wxRect(0, 0, a.GetWidth(), a.GetHeight()),
                  [&](int x, int y, unsigned char* out) {
                      // Rows are line bytes apart, which may include padding. With the origin at
                      // 10,20, 3200 bytes a row and 4 bytes a pixel, the picture's first pixel is
                      // at start + 20 * 3200 + 40.
                      const unsigned char* p = &d[start + size_t(y + origin[1]) * line + size_t(x + origin[0]) * bytes];
                      uint32_t v = 0;
                      // Byte order 0 means lowest byte first: 99 66 33 00 becomes 0x00336699.
                      // Otherwise the first byte is the highest.
                      for (int i = 0; i < bytes; i++)
                          v |= byte_order == 0 ? uint32_t(p[i]) << (8 * i) : uint32_t(p[i]) << (8 * (bytes - 1 - i));
                      out[0] = Channel(v, red);
                      out[1] = Channel(v, green);
                      out[2] = Channel(v, blue);
                  });
}

}  // namespace

// The mean and the largest luminance (Rec. 709, 0 to 255) of a rectangle.
int Brightness(int argc, char** argv) {
    wxImage a;
    int v[4];
    if (argc != 4 || !LoadPng(argv[2], &a) || !ParseInts(argv[3], v, 4)) return 2;
    const wxRect r = wxRect(v[0], v[1], v[2], v[3]).Intersect(wxRect(a.GetSize()));
    // A rectangle wholly outside the picture is an error, as the mean would divide by zero pixels.
    if (r.IsEmpty()) return 2;
    double sum = 0, largest = 0;
    for (int y = r.y; y < r.y + r.height; y++)
        for (int x = r.x; x < r.x + r.width; x++) {
            const unsigned char* p = a.GetData() + 3 * (static_cast<size_t>(y) * a.GetWidth() + x);
            // The weights add up to 1, so white stays at 255, while pure green gives about 182.4.
            // They are applied to the stored bytes as they are.
            const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            sum += l;
            largest = std::max(largest, l);
        }
    std::printf("%.1f %.1f\n", sum / (static_cast<double>(r.width) * r.height), largest);
    return 0;
}

int main(int argc, char** argv) {
    // Lives until main returns, so wxWidgets stays initialised during whichever mode runs.
    wxInitializer init(argc, argv);
    if (!init.IsOk()) return 2;
    // wxImage takes ownership of the handler. Without it neither loading nor saving a PNG would
    // work.
    wxImage::AddHandler(new wxPNGHandler);
    // Sends the library's messages to stderr, so stdout carries only the results.
    wxLog::SetActiveTarget(new wxLogStderr);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run") return Run(argc, argv);
    if (mode == "compare") return Compare(argc, argv);
    if (mode == "screen") return Screen(argc, argv);
    if (mode == "colour") return Colour(argc, argv);
    if (mode == "brightness") return Brightness(argc, argv);
    std::fprintf(stderr, "usage: viewer_reference run SCRIPT [--size WxH] [--out DIR] [--chart CHART]\n"
                         "       viewer_reference compare A.png B.png [x,y,w,h]\n"
                         "       viewer_reference colour A.png [X,Y]\n"
                         "       viewer_reference screen DUMP.xwd X,Y A.png\n");
    return 2;
}
