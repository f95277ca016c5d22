// One entry of the decoded-line cache: the palette index of every pixel of
// a scan line, kept for the life of the chart once decoded.
#pragma once

struct CachedLine {
    unsigned char* pixels = nullptr;
    bool valid = false;
};
