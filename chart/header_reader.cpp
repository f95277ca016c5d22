// The header reader over a chart file.
#include "chart/chart_orvik.h"
#include "chart/header_reader.h"
#include "chart/header_stream.h"

int ChartOrvik::ReadHeaderLine(HeaderStream& stream, char* buffer, int capacity) {
    return ::ReadHeaderLine(stream, buffer, capacity);
}
