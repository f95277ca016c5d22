// Thumbnails of a few sizes and schemes, some asked for twice. (Whether the
// kept bitmap came back cannot be told from its address: a new one may be
// made where the old one was.)
#include <gtest/gtest.h>

#include "digest_book.h"
#include "draw_steps.h"

namespace {

TEST(Thumbnails, SizesAndSchemes) {
    struct Request {
        int w, h, scheme;
    };
    for (const TestChart& t : TestCharts()) {
        const std::vector<Request> requests = {
            {100, 75, 1}, {100, 75, 1}, {100, 75, 3}, {64, 64, 3}, {200, 50, 1}, {37, 91, 2},
            {t.width() + 10, t.height(), 1}, {0, 10, 1}, {1, 1, 0}};
        HostChart c = OpenChart(t.bytes);
        ASSERT_EQ(c.result, 0);
        CaseDigest d;
        for (const Request& r : requests) {
            const wxBitmap* b = c->GetThumbnail(r.w, r.h, r.scheme);
            d.Line("thumbnail " + std::to_string(r.w) + "x" + std::to_string(r.h) + " scheme " +
                   std::to_string(r.scheme));
            AddBitmap(d, b);
        }
        // The thumbnail leaves the scheme of the views as it was.
        DrawStep(*c, t.ViewAt(NativePPM(*c), 10.25, 10.25, 2, kViewWidth, kViewHeight), FullRegion(), d);
        Digests().Record("thumbnail/" + t.name, d);
    }
}

}  // namespace
