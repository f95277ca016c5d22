// Off-screen RGB image of the last view, with a bitmap made from it on
// demand.
#pragma once

class wxBitmap;
class wxImage;

class PixelCache {
public:
    PixelCache(int width, int height, int depth);
    ~PixelCache();
    PixelCache(const PixelCache&) = delete;
    PixelCache& operator=(const PixelCache&) = delete;

    void MakeBitmap();
    void DropBitmap();
    bool IsOk() const { return m_data != nullptr; }

    int m_width;
    int m_height;
    int m_depth;
    int m_line_bytes;
    int m_bytes_per_pixel;
    int m_rgb_order;
    unsigned char* m_data;
    wxBitmap* m_bitmap;
    wxImage* m_image;
};
