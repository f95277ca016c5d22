/*
 * Turns one tile's R,G,B,A pixels into the bytes of an image file. EncodeTile picks the encoder:
 * the PNG path first scans the alpha and packs the pixels to three bytes when all are opaque,
 * while the WebP path hands the four-byte pixels to libwebp as they are. Nothing is kept between
 * calls: each makes its own encoder state, replaces the contents of *out, and sets *error when it
 * returns false.
 */
#include "export/tile_encoding.h"

#include "toolkit/ui_text.h"

#include <png.h>
#include <webp/encode.h>

#include <csetjmp>

namespace orvik_export {

namespace {

// libpng calls this many times for one image, a piece at a time, so each piece goes after the
// last. The vector is the pointer given to png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool Opaque(const uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; i++)
        if (rgba[4 * i + 3] != 255) return false;
    return true;
}

bool EncodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>* out, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also reached when png itself is null, which libpng's destroy call accepts.
        png_destroy_write_struct(&png, nullptr);
        *error = UiUtf8("the PNG encoder cannot start");
        return false;
    }
    const bool opaque = Opaque(rgba, static_cast<size_t>(width) * height);
    std::vector<uint8_t> rgb;
    if (opaque) {
        rgb.resize(static_cast<size_t>(width) * height * 3);
        // Pixel i moves from byte 4i to byte 3i without its alpha: pixel 5 goes from bytes 20-22
        // to 15-17.
        for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; i++) {
            rgb[3 * i] = rgba[4 * i];
            rgb[3 * i + 1] = rgba[4 * i + 1];
            rgb[3 * i + 2] = rgba[4 * i + 2];
        }
    }
    // The row pointers below point into this buffer, so rgb must stay alive and unresized until
    // the image is written. A row 256 pixels wide takes 768 bytes opaque and 1024 with alpha.
    const uint8_t* pixels = opaque ? rgb.data() : rgba;
    const size_t stride = static_cast<size_t>(width) * (opaque ? 3 : 4);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; y++) rows[y] = const_cast<png_bytep>(pixels + y * stride);
    // AppendToVector only appends, so bytes left from an earlier tile would otherwise stand before
    // the PNG signature. After a failure part of an image may remain here; *out counts only when
    // the result is true.
    out->clear();
    // libpng reports errors by longjmp; nothing above owns memory that the
    // jump would leak (the vectors are destroyed normally after return).
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = UiUtf8("the PNG encoder failed");
        return false;
    }
    png_set_write_fn(png, out, AppendToVector, nullptr);
    png_set_IHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool EncodeWebp(const uint8_t* rgba, int width, int height, std::vector<uint8_t>* out, std::string* error) {
    uint8_t* data = nullptr;
    // Lossless, so that every tile pixel keeps the chart's colour exactly.
    const size_t size = WebPEncodeLosslessRGBA(rgba, width, height, width * 4, &data);
    // libwebp reports failure as size 0. The buffer is freed on this path too, and freeing null
    // does nothing.
    if (size == 0 || !data) {
        WebPFree(data);
        *error = UiUtf8("the WebP encoder failed");
        return false;
    }
    // The buffer belongs to libwebp's allocator, so its bytes are copied out before WebPFree.
    out->assign(data, data + size);
    WebPFree(data);
    return true;
}

}  // namespace

bool EncodeTile(TileFormat format, const uint8_t* rgba, int width, int height, std::vector<uint8_t>* out,
                std::string* error) {
    return format == TileFormat::kPng ? EncodePng(rgba, width, height, out, error)
                                      : EncodeWebp(rgba, width, height, out, error);
}

// As in EncodeTile, whatever is not kPng counts as WebP; a third format needs a case in both.
const char* TileFormatName(TileFormat format) { return format == TileFormat::kPng ? "png" : "webp"; }

}  // namespace orvik_export
