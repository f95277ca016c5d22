/*
 * Reads a chart's header through one counting byte source, so that the logical lines, the header's
 * length and the raster's offset all come from the same pass.
 */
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
    // The byte that stopped the reader is put back, so header_bytes excludes it and
    // ReadRasterStart begins with it.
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
