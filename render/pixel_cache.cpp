#include "render/pixel_cache.h"

#include <wx/bitmap.h>
#include <wx/image.h>

PixelCache::PixelCache(int width, int height, int depth)
    : m_width(width),
      m_height(height),
      m_depth(depth),
      m_line_bytes(3 * width),
      m_bytes_per_pixel(3),
      m_rgb_order(0),
      m_data(nullptr),
      m_bitmap(nullptr),
      m_image(nullptr) {
    // The pixels are left uncleared: every path that shows them renders them
    // first.
    m_image = new wxImage(width, height, false);
    if (m_image->IsOk()) m_data = m_image->GetData();
}

PixelCache::~PixelCache() {
    delete m_image;
    delete m_bitmap;
}

void PixelCache::MakeBitmap() {
    if (!m_bitmap && m_image && m_image->IsOk()) m_bitmap = new wxBitmap(*m_image, -1);
}

void PixelCache::DropBitmap() {
    delete m_bitmap;
    m_bitmap = nullptr;
}
