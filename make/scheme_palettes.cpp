/*
 * Each day colour goes to Lab, is darkened by the scheme's rule and is then compared with the
 * colours already derived. The result keeps the order and length of the day palette, so an index
 * means the same entry in both.
 */
#include "make/scheme_palettes.h"

#include <cmath>

namespace orvik_make {
namespace {

Rgb Darken(const Lab& day, double lightness, double chroma_factor) {
    const double chroma = std::hypot(day.a, day.b), hue = std::atan2(day.b, day.a);
    Rgb out;
    // Lowering chroma alone keeps hue and lightness; below 0.01 the colour is practically grey and
    // the search ends.
    for (double c = chroma * chroma_factor;; c *= 0.95) {
        const Lab lab{lightness, c * std::cos(hue), c * std::sin(hue)};
        if (FromLab(lab, &out) || c < 0.01) return out;
    }
}

}  // namespace

SchemeRule RuleOf(Scheme scheme) { return scheme == Scheme::kDusk ? SchemeRule{0.50, 0.75} : SchemeRule{0.18, 0.50}; }

std::vector<Rgb> DerivePalette(const std::vector<Rgb>& day, Scheme scheme) {
    const SchemeRule rule = RuleOf(scheme);
    std::vector<Rgb> out;
    out.reserve(day.size());
    for (size_t i = 0; i < day.size(); i++) {
        const Lab lab = ToLab(day[i]);
        const double base = lab.l * rule.lightness;
        Rgb colour = Darken(lab, base, rule.chroma);
        // Steps of 0.4 L* up and down in turn, never reaching the day
        // colour's own lightness, until no different day colour has these
        // bytes.
        for (int step = 1; step <= 200; step++) {
            bool taken = false;
            // Equal day colours may share a result.
            for (size_t j = 0; j < i && !taken; j++) taken = out[j] == colour && !(day[j] == day[i]);
            if (!taken) break;
            // Steps 1, 2, 3 and 4 shift by +0.4, -0.4, +0.8 and -0.8, always from base, so the
            // shifts do not add up.
            const double shift = 0.4 * ((step + 1) / 2) * (step % 2 ? 1 : -1);
            const double l = base + shift;
            if (l < 0 || l >= lab.l) continue;
            colour = Darken(lab, l, rule.chroma);
        }
        out.push_back(colour);
    }
    return out;
}

}  // namespace orvik_make
