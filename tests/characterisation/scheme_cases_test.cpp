// Colour scheme changes between views of one chart object: applied at once
// (day, dusk, night and back, the RGB scheme, a number outside the range),
// not applied at once, and followed by a pan.
#include <gtest/gtest.h>

#include "digest_book.h"
#include "draw_steps.h"

namespace {

TEST(Schemes, ChangesBetweenViews) {
    struct Step {
        int scheme;  // -1: no change, a pan instead
        bool apply;
    };
    const Step steps[] = {{2, true}, {3, true}, {1, true}, {3, false}, {-1, false}, {0, true}, {7, true},
                          {-1, false}, {1, true}};
    for (const char* name : {"merc-d7-trailing", "merc-d4-region3", "merc-d1-trailing"}) {
        const TestChart& t = TestChartNamed(name);
        for (double f : {1.0, 2.0, 2.5, 10.0}) {
            HostChart c = OpenChart(t.bytes);
            ASSERT_EQ(c.result, 0);
            const double native = NativePPM(*c);
            double sx = CentredX(t, f), sy = CentredY(t, f);
            CaseDigest d;
            DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
            for (const Step& s : steps) {
                if (s.scheme >= 0) {
                    c->SetColorScheme(s.scheme, s.apply);
                    d.Line("scheme " + std::to_string(s.scheme) + (s.apply ? " now" : " later"));
                } else {
                    sx += 3 * f;
                    sy -= 2 * f;
                    d.Line("pan");
                }
                DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
            }
            Digests().Record("scheme/" + t.name + "/" + ReductionName(f), d);
        }
    }
}

}  // namespace
