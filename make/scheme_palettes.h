// The dusk and night palettes of a made chart, derived from its day colours
// by one rule in CIE L*a*b* (LCh): every colour keeps its hue angle, and
// its lightness and chroma are scaled down:
//
//   dusk:  L* x 0.50, C* x 0.75
//   night: L* x 0.18, C* x 0.50
//
// so white paper becomes a dark grey at night and a red buoy a dim red,
// never a different hue. A colour that falls outside sRGB loses chroma
// (in steps of 5 %) until it fits, keeping lightness and hue. Day colours
// that differ stay different: a colour that would land on the byte values
// of an earlier, different one is moved in lightness by small steps.
#pragma once

#include <vector>

#include "make/colour_lab.h"

namespace orvik_make {

enum class Scheme { kDusk, kNight };

struct SchemeRule {
    double lightness;
    double chroma;
};

SchemeRule RuleOf(Scheme scheme);

std::vector<Rgb> DerivePalette(const std::vector<Rgb>& day, Scheme scheme);

}  // namespace orvik_make
