/*
 * Allocates the image uncleared and builds its bitmap on first request, reusing it until it is
 * dropped.
 */
#include "render/pixel_cache.h"

PixelCache::PixelCache(int width, int height) : m_width(width), m_height(height), m_image(width, height, false) {
    if (m_image.IsOk()) m_data = m_image.GetData();
}

wxBitmap* PixelCache::MakeBitmap() {
    if (!m_bitmap && m_image.IsOk()) m_bitmap = std::make_unique<wxBitmap>(m_image, -1);
    return m_bitmap.get();
}
