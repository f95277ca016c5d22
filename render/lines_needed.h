// The chart lines a drawing step will decode, in the order it decodes them,
// so that they can be decoded ahead on the decoding threads.
#pragma once

#include <vector>

#include <wx/gdicmn.h>

// Lines of rect, every step-th from its top, that the rectangle fetch
// decodes: those inside a chart of the given size whose columns reach it.
void AppendRectLines(std::vector<int>& lines, const wxRect& rect, int step, int chart_width, int chart_height);
