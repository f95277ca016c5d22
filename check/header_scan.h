// A chart's header read as the plug-in reads it (HeaderStream, the logical
// line reader and HeaderParser), keeping what a check needs besides the
// parsed value: every logical line with its physical line number, whether
// the header ended where it should, and the bytes that follow it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "chart/chart_header.h"
#include "chart/raster_start.h"

// A logical line and the physical line it starts on (the header library's).
using HeaderLine = HeaderRecordLine;

struct HeaderScan {
    bool opened = false;       // the file could be opened
    ChartHeader header;
    std::vector<HeaderLine> lines;
    bool ended = false;        // the reader stopped at a 0x1A
    int end_line = 0;          // physical line where the reader stopped
    RasterStart start;         // the bytes after the 0x1A (when ended)
    int64_t header_bytes = 0;  // bytes before the 0x1A
    int64_t raster_offset = 0; // first byte after the colour bit depth
    int64_t file_length = -1;
};

HeaderScan ScanHeader(const wxString& path);

// Header texts go into findings as the bytes they are; the printers show
// them (toolkit/file_names.h: PrintableName, IsUtf8).
