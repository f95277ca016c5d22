// The bytes between the header text and the first scan line:
//
//   0x1A 0x00 | depth          or   0x1A 0x0D 0x0A 0x1A 0x00 | depth
//
// read from the byte source the header was read with, standing at the
// 0x1A that ended the header.
#pragma once

#include "chart/header_reader.h"

struct RasterStart {
    bool terminator_ok = false;
    int depth = 0;  // the colour bit depth byte, taken as a signed byte
};

template <class ByteSource>
RasterStart ReadRasterStart(ByteSource& stream) {
    RasterStart start;
    const unsigned char b1 = stream.ReadHeaderByte();
    unsigned char b2 = stream.ReadHeaderByte();
    bool corrupt = false;
    if (b2 == header_reading::kCR) {
        const unsigned char b3 = stream.ReadHeaderByte();
        const unsigned char b4 = stream.ReadHeaderByte();
        b2 = stream.ReadHeaderByte();
        corrupt = b3 != header_reading::kLF || b4 != header_reading::kEndOfHeader;
    }
    if (corrupt || b1 != header_reading::kEndOfHeader || b2 != 0x00) return start;
    start.terminator_ok = true;
    start.depth = static_cast<signed char>(stream.ReadHeaderByte());
    return start;
}
