// The host's request for raw B,G,R pixels of a chart rectangle.
#include <cstring>

#include "chart/chart_orvik.h"
#include "raster/line_cache_call.h"

bool ChartOrvik::GetChartBits(wxRect& source, unsigned char* pPix, int sub_samp) {
    if (!m_header.palettes.Slot(m_header.palettes.SelectedSlot()) || !m_ready_to_render) {
        // Nothing to decode from: the host gets black, not stale memory.
        if (source.width > 0 && source.height > 0)
            memset(pPix, 0, static_cast<size_t>(3) * source.width * static_cast<size_t>(source.height));
        return true;
    }
    const LineCacheCall call(m_raster.Cache());
    m_header.palettes.SetBgrOrder(true);
    m_view.FetchRectPixels(source, pPix, sub_samp);
    m_header.palettes.SetBgrOrder(false);
    return true;
}
