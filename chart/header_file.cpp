/*
 * Runs a header file's bytes through the record parser and hands the finished header to the
 * caller.
 */
#include "chart/header_file.h"

#include "chart/header_parser.h"
#include "chart/header_stream.h"

bool ReadHeaderFile(const wxString& path, ChartHeader* header) {
    HeaderStream stream(path);
    if (!stream.IsOk()) return false;
    HeaderParser parser(path);
    ReadHeaderRecords(stream, parser);
    *header = parser.TakeHeader();
    return true;
}
