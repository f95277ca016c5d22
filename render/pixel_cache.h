// Off-screen RGB image of the last view, with a bitmap made from it on
// demand.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>

class PixelCache {
public:
    // The pixels are left uncleared: every path that shows them renders
    // them first.
    PixelCache(int width, int height);
    PixelCache(const PixelCache&) = delete;
    PixelCache& operator=(const PixelCache&) = delete;

    bool IsOk() const { return m_data != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // R,G,B, Width() pixels a row.
    unsigned char* Data() { return m_data; }

    // The bitmap of the pixels as they are now, made when there is none;
    // null when it cannot be made.
    wxBitmap* MakeBitmap();
    // The last bitmap made, or null.
    const wxBitmap* Bitmap() const { return m_bitmap.get(); }
    // The pixels changed: the bitmap is made again when next asked for.
    void DropBitmap() { m_bitmap.reset(); }

private:
    int m_width;
    int m_height;
    wxImage m_image;
    unsigned char* m_data = nullptr;
    std::unique_ptr<wxBitmap> m_bitmap;
};
