// A small picture of the whole chart for one colour scheme, kept until a
// different size or scheme is asked for.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include <memory>

#include <wx/image.h>

#include "render/chart_view.h"
#include "raster/line_cache_call.h"
#include "raster/row_buffer.h"

namespace {

// Every d-th line and column: d = min(width / tnx, height / tny), at least 1
// (a request larger than the chart samples every pixel), raised just enough
// that the thumbnail is at most twice the request in each direction, which
// an extreme shape would otherwise break.
int ThumbnailStep(int width, int height, int tnx, int tny) {
    const int d = std::max(1, std::min(width / tnx, height / tny));
    // width / d <= 2 tnx exactly when d > width / (2 tnx + 1).
    const auto bound = [](int size, int request) {
        return static_cast<int>(size / (2 * static_cast<int64_t>(request) + 1) + 1);
    };
    return std::max({d, bound(width, tnx), bound(height, tny)});
}

}  // namespace

wxBitmap* ChartView::GetThumbnail(bool ready, int scheme, int tnx, int tny, int cs) {
    if (m_thumbnail && m_thumbnail->GetWidth() == tnx && m_thumbnail->GetHeight() == tny && m_thumbnail_scheme == cs)
        return m_thumbnail.get();
    m_thumbnail.reset();
    m_thumbnail_scheme = cs;
    if (!ready || tnx <= 0 || tny <= 0) return nullptr;

    const int d = ThumbnailStep(m_raster.Width(), m_raster.Height(), tnx, tny);
    // A chart far thinner than the request still gets one row or column.
    const int w = std::max(1, m_raster.Width() / d);
    const int h = std::max(1, m_raster.Height() / d);

    RowBuffer line;
    const bool have_line = EnsureRowSize(line, static_cast<size_t>(3) * m_raster.Width() + 3);
    // wxImage takes the pixels over and frees them with free().
    unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(3) * w * static_cast<size_t>(h)));
    if (!have_line || !pixels) {
        free(pixels);
        return nullptr;
    }

    const LineCacheCall call(m_raster.Cache());
    m_palettes.SelectScheme(cs);
    if (m_palettes.Table()) {
        std::vector<int> lines;
        for (int r = 0; r < h; r++) lines.push_back(r * d);
        m_raster.DecodeLinesAhead(lines);
    }
    for (int r = 0; r < h; r++) {
        if (!DecodeScanLine(line.data(), r * d, 0, m_raster.Width(), 1)) {
            free(pixels);
            m_palettes.SelectScheme(scheme);
            return nullptr;
        }
        unsigned char* dst = pixels + static_cast<size_t>(3) * w * r;
        for (int c = 0; c < w; c++) memcpy(dst + 3 * c, line.data() + 3 * static_cast<size_t>(c) * d, 3);
    }
    m_palettes.SelectScheme(scheme);

    wxImage image(w, h, pixels, false);
    try {
        m_thumbnail = std::make_unique<wxBitmap>(image, -1);
    } catch (const std::bad_alloc&) {
    }
    return m_thumbnail.get();
}
