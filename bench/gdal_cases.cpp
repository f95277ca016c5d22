#include "bench/gdal_cases.h"

#include <cmath>

#ifndef ORVIK_HAVE_GDAL

bool GdalAvailable() { return false; }
std::string GdalVersion() { return ""; }
bool GdalMatchesPicture(const std::string&, int, int, const std::vector<uint8_t>&, const std::vector<uint8_t>&,
                        std::string* why) {
    *why = "GDAL not available";
    return false;
}
// NAN marks a case that wasn't measured. It compares unequal even to itself, so callers must test
// it with std::isnan.
double GdalOpenCloseMs(const std::string&, const Repetitions&) { return NAN; }
double GdalFullOpenMs(const std::string&, const Repetitions&) { return NAN; }
double GdalReadWholeMs(const std::string&, bool, const Repetitions&) { return NAN; }
double GdalViewMs(const std::string&, const wxRect&, GdalResampling, bool, const Repetitions&) { return NAN; }
double GdalOpenAllSeconds(const std::vector<std::string>&, bool) { return NAN; }
bool GdalOpenAndRead(const std::string&) { return false; }

#else

#include <cpl_conv.h>
#include <gdal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

// Drops GDAL's own messages; Open prints one line of its own for a file that fails.
void Quiet(CPLErr, CPLErrorNum, const char*) {}

void Register() {
    static bool done = false;
    if (done) return;
    GDALAllRegister();
    CPLSetErrorHandler(Quiet);
    done = true;
}

// Returns null on failure; otherwise the caller must pass the handle to GDALClose.
GDALDatasetH Open(const std::string& path) {
    Register();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) std::fprintf(stderr, "bench: GDAL cannot open %s\n", path.c_str());
    return ds;
}

// Colour table as 256 R,G,B triples.
std::vector<uint8_t> ColourTable(GDALRasterBandH band) {
    // There are always 256 triples, so any byte is a valid index. Entries the file doesn't define
    // stay black.
    std::vector<uint8_t> rgb(3 * 256, 0);
    GDALColorTableH table = GDALGetRasterColorTable(band);
    if (!table) return rgb;
    const int n = std::min(GDALGetColorEntryCount(table), 256);
    for (int i = 0; i < n; i++) {
        const GDALColorEntry* e = GDALGetColorEntry(table, i);
        rgb[3 * i] = static_cast<uint8_t>(e->c1);
        rgb[3 * i + 1] = static_cast<uint8_t>(e->c2);
        rgb[3 * i + 2] = static_cast<uint8_t>(e->c3);
    }
    return rgb;
}

bool ReadWhole(GDALDatasetH ds, std::vector<uint8_t>& out) {
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    // The cast makes the product 64-bit: 50000 x 50000 is 2.5 billion, too large for an int. When
    // out already has this size, nothing is allocated, which GdalReadWholeMs relies on inside its
    // timed body.
    out.resize(static_cast<size_t>(w) * h);
    return GDALRasterIO(band, GF_Read, 0, 0, w, h, out.data(), w, h, GDT_Byte, 0, 0) == CE_None;
}

// The part of source inside the raster, and where it lands in the view
// buffer; false when nothing of it is inside.
struct Window {
    int x, y, w, h;     // raster pixels
    int bx, by, bw, bh; // buffer pixels
};
bool ViewWindow(GDALDatasetH ds, const wxRect& source, Window* win) {
    const int rw = GDALGetRasterXSize(ds), rh = GDALGetRasterYSize(ds);
    // Raster pixels per view pixel. With source.x = -960 and source.width = 3840 on a raster 10000
    // wide, fx is 2, the clipped window is x = 0, w = 2880, and it lands at bx = 480 with bw =
    // 1440.
    const double fx = static_cast<double>(source.width) / kViewWidth;
    const double fy = static_cast<double>(source.height) / kViewHeight;
    win->x = std::max(source.x, 0);
    win->y = std::max(source.y, 0);
    const int x1 = std::min(source.x + source.width, rw), y1 = std::min(source.y + source.height, rh);
    win->w = x1 - win->x;
    win->h = y1 - win->y;
    if (win->w <= 0 || win->h <= 0) return false;
    win->bx = static_cast<int>(std::lround((win->x - source.x) / fx));
    win->by = static_cast<int>(std::lround((win->y - source.y) / fy));
    // A thin sliver still gets one pixel, and the outer min keeps rounding from pushing the window
    // past the right or bottom edge of the buffer.
    win->bw = std::min(kViewWidth - win->bx, std::max(1, static_cast<int>(std::lround(win->w / fx))));
    win->bh = std::min(kViewHeight - win->by, std::max(1, static_cast<int>(std::lround(win->h / fy))));
    // Rounding can place a sliver just outside the view: at fx = 10 with 19197 columns cut off on
    // the left, bx is 1920 and no width is left.
    return win->bw > 0 && win->bh > 0;
}

bool ReadView(GDALDatasetH ds, const Window& win, GdalResampling resampling, uint8_t* buffer) {
    GDALRasterIOExtraArg extra;
    // Fills in the structure's version and defaults, so it has to come before the resampling
    // choice.
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = resampling == GdalResampling::kAverage ? GRIORA_Average : GRIORA_NearestNeighbour;
    // The target size differs from the window size, which makes GDAL resample. The line spacing is
    // a full view row, so bytes outside the window keep their old values.
    return GDALRasterIOEx(GDALGetRasterBand(ds, 1), GF_Read, win.x, win.y, win.w, win.h,
                          buffer + static_cast<size_t>(win.by) * kViewWidth + win.bx, win.bw, win.bh, GDT_Byte, 1,
                          kViewWidth, &extra) == CE_None;
}

}  // namespace

bool GdalAvailable() { return true; }

std::string GdalVersion() { return GDALVersionInfo("RELEASE_NAME"); }

bool GdalMatchesPicture(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                        const std::vector<uint8_t>& rgb, std::string* why) {
    GDALDatasetH ds = Open(path);
    if (!ds) {
        *why = "GDAL cannot open the file";
        return false;
    }
    bool ok = true;
    // The size must match before pixels are compared, because indices is read at the same
    // positions as GDAL's band. The caller's indices must hold width * height entries.
    if (GDALGetRasterXSize(ds) != width || GDALGetRasterYSize(ds) != height) {
        *why = "GDAL reports " + std::to_string(GDALGetRasterXSize(ds)) + "×" + std::to_string(GDALGetRasterYSize(ds));
        ok = false;
    }
    std::vector<uint8_t> got;
    if (ok && !ReadWhole(ds, got)) {
        *why = "GDALRasterIO failed";
        ok = false;
    }
    if (ok) {
        const std::vector<uint8_t> table = ColourTable(GDALGetRasterBand(ds, 1));
        size_t bad = 0, first = 0;
        for (size_t i = 0; i < got.size(); i++) {
            // Colours are compared, not indices, so GDAL may number its palette differently from
            // the writer and still match.
            const uint8_t* a = &table[3 * got[i]];
            const uint8_t* b = &rgb[3 * indices[i]];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                if (!bad) first = i;
                bad++;
            }
        }
        // The position is row-major: with width 1000, a first difference at 2345 is column 345,
        // row 2.
        if (bad) {
            *why = std::to_string(bad) + " pixels differ, first at column " + std::to_string(first % width) +
                   " row " + std::to_string(first / width);
            ok = false;
        }
    }
    GDALClose(ds);
    return ok;
}

double GdalOpenCloseMs(const std::string& path, const Repetitions& reps) {
    // Registering here keeps the cost of loading drivers out of the first run. GDALOpen is called
    // directly so that a failing file doesn't print a line in every run.
    Register();
    return MedianMs(reps, [&] {
        GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
        if (ds) GDALClose(ds);
    });
}

double GdalFullOpenMs(const std::string& path, const Repetitions& reps) {
    Register();
    GDALDatasetH ds = nullptr;
    return MedianMs(
        reps,
        [&] {
            ds = GDALOpen(path.c_str(), GA_ReadOnly);
            // The table belongs to the dataset, so the pointer is good only until the last
            // callback closes ds.
            if (ds) KeepAlive(GDALGetRasterColorTable(GDALGetRasterBand(ds, 1)));
        },
        nullptr,
        [&] {
            if (ds) GDALClose(ds);
            ds = nullptr;
        });
}

double GdalReadWholeMs(const std::string& path, bool expand_rgb, const Repetitions& reps) {
    GDALDatasetH ds = Open(path);
    if (!ds) return NAN;
    // This first open only checks the file and learns its size. It is closed again so that each
    // run gets a dataset of its own, with no blocks cached from the run before.
    const size_t pixels = static_cast<size_t>(GDALGetRasterXSize(ds)) * GDALGetRasterYSize(ds);
    GDALClose(ds);
    ds = nullptr;
    // Both buffers are sized before the runs, so the body doesn't pay for allocating them.
    std::vector<uint8_t> indices(pixels), rgb(expand_rgb ? 3 * pixels : 0);
    return MedianMs(
        reps,
        [&] {
            ReadWhole(ds, indices);
            if (expand_rgb) {
                const std::vector<uint8_t> table = ColourTable(GDALGetRasterBand(ds, 1));
                uint8_t* o = rgb.data();
                for (size_t i = 0; i < pixels; i++, o += 3) {
                    const uint8_t* c = &table[3 * indices[i]];
                    o[0] = c[0];
                    o[1] = c[1];
                    o[2] = c[2];
                }
                KeepAlive(rgb.data());
            }
            KeepAlive(indices.data());
        },
        [&] { ds = Open(path); },
        [&] {
            GDALClose(ds);
            ds = nullptr;
        });
}

double GdalViewMs(const std::string& path, const wxRect& source, GdalResampling resampling, bool warm,
                  const Repetitions& reps) {
    GDALDatasetH ds = Open(path);
    if (!ds) return NAN;
    Window win;
    // The window is worked out once and reused in every run, as it depends only on source and the
    // raster size. A view that misses the raster gives NAN.
    if (!ViewWindow(ds, source, &win)) {
        GDALClose(ds);
        return NAN;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(kViewWidth) * kViewHeight);
    double ms;
    if (warm) {
        // This untimed read fills the block cache; the dataset then stays open across the runs to
        // keep it.
        ReadView(ds, win, resampling, buffer.data());
        ms = MedianMs(reps, [&] {
            ReadView(ds, win, resampling, buffer.data());
            KeepAlive(buffer.data());
        });
        GDALClose(ds);
    } else {
        GDALClose(ds);
        ds = nullptr;
        ms = MedianMs(
            reps,
            [&] {
                ReadView(ds, win, resampling, buffer.data());
                KeepAlive(buffer.data());
            },
            [&] { ds = Open(path); },
            [&] {
                GDALClose(ds);
                ds = nullptr;
            });
    }
    return ms;
}

double GdalOpenAllSeconds(const std::vector<std::string>& files, bool no_readdir) {
    Register();
    // The option applies to the whole process. A null value clears it, so GDAL's default holds
    // when no_readdir is false, and it is cleared again after the pass so that later opens aren't
    // affected.
    CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", no_readdir ? "TRUE" : nullptr);
    const double ms = OnceMs([&] {
        for (const std::string& f : files) {
            GDALDatasetH ds = GDALOpen(f.c_str(), GA_ReadOnly);
            if (ds) GDALClose(ds);
        }
    });
    CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", nullptr);
    return ms / 1000.0;
}

bool GdalOpenAndRead(const std::string& path) {
    GDALDatasetH ds = Open(path);
    if (!ds) return false;
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    std::vector<uint8_t> buffer(static_cast<size_t>(kViewWidth) * kViewHeight);
    for (double r : {1.0, 4.0, 10.0}) {
        const int sw = static_cast<int>(kViewWidth * r), sh = static_cast<int>(kViewHeight * r);
        // Centres the view on the raster. For a 10000 x 8000 chart at reduction 4, the view covers
        // 7680 x 4320 pixels from (1160, 1840). At 10 it is larger than the chart, its corner is
        // negative, and ViewWindow clips it.
        const wxRect source((w - sw) / 2, (h - sh) / 2, sw, sh);
        Window win;
        if (ViewWindow(ds, source, &win))
            ReadView(ds, win, r > 8 ? GdalResampling::kNearest : GdalResampling::kAverage, buffer.data());
    }
    GDALClose(ds);
    return true;
}

#endif
