#include "check/header_scan.h"

#include <cstdio>

#include "chart/header_line_count.h"
#include "chart/header_parser.h"
#include "chart/header_stream.h"


HeaderScan ScanHeader(const wxString& path) {
    HeaderScan scan;
    HeaderStream stream(path);
    if (!stream.IsOk()) return scan;
    scan.opened = true;
    scan.file_length = stream.FileLength();

    LineCountingSource<HeaderStream> source(stream);
    HeaderParser parser(path);
    ReadNumberedHeaderRecords(source, parser);
    scan.end_line = source.Line();
    scan.header = parser.TakeHeader();
    scan.lines = scan.header.lines;
    const unsigned char next = source.ReadHeaderByte();
    source.UnreadHeaderByte(next);
    scan.ended = next == header_reading::kEndOfHeader;
    scan.header_bytes = source.Taken();
    if (scan.ended) {
        scan.start = ReadRasterStart(source);
        scan.raster_offset = source.Taken();
    }
    return scan;
}

bool IsUtf8(const std::string& bytes) { return wxString::FromUTF8(bytes.data(), bytes.size()).length() > 0 || bytes.empty(); }

std::string PrintableBytes(const std::string& bytes) {
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size() && (b >= 0x20 || b == '\t') && b != 0x7F;
        for (size_t k = 1; valid && k < length; k++) valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) valid = IsUtf8(bytes.substr(i, length));
        if (valid) {
            out.append(bytes, i, length);
            i += length;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
            i++;
        }
    }
    return out;
}
