// One entry of the decoded-line cache: the palette index of every pixel of
// a scan line while the line is kept, and its place in the order of use.
#pragma once

#include <memory>

struct CachedLine {
    std::unique_ptr<unsigned char[]> pixels;
    bool valid = false;
    // Neighbours in the list of kept lines, most recently used first (line
    // numbers; −1 past either end).
    int newer = -1;
    int older = -1;
    // The call that last used the line; a line the current call uses stays.
    unsigned used_in_call = 0;
};
