// The line cache on its own: rows within the budget, the order of use, and
// the lines of the current call kept.
#include <gtest/gtest.h>

#include "raster/line_cache.h"
#include "raster/line_cache_call.h"

namespace {

constexpr int kWidth = 4;

// Claims line y in the current call and marks it kept, as a decode does.
bool Keep(LineCache& cache, int y) {
    unsigned char* row = cache.Claim(y);
    if (!row) return false;
    for (int x = 0; x < kWidth; x++) row[x] = static_cast<unsigned char>(y);
    cache.MarkKept(y);
    return true;
}

TEST(LineCacheAlone, LeastRecentlyUsedLineOutsideTheCallGivesItsRow) {
    LineCache cache;
    ASSERT_TRUE(cache.Reset(5, kWidth, 2 * kWidth));  // room for two lines
    {
        const LineCacheCall call(cache);
        EXPECT_TRUE(Keep(cache, 0));
        EXPECT_TRUE(Keep(cache, 1));
        EXPECT_FALSE(Keep(cache, 2));  // both rows in use by this call
        EXPECT_TRUE(cache.IsKept(0));
        EXPECT_TRUE(cache.IsKept(1));
    }
    {
        const LineCacheCall call(cache);
        EXPECT_TRUE(Keep(cache, 2));  // takes line 0's row, the oldest
        EXPECT_FALSE(cache.IsKept(0));
        ASSERT_NE(cache.Find(1), nullptr);  // line 1 is now in use too
        EXPECT_EQ(cache.Find(1)[kWidth - 1], 1);
        EXPECT_FALSE(Keep(cache, 3));
    }
    {
        const LineCacheCall call(cache);
        EXPECT_TRUE(Keep(cache, 3));  // line 2 was used before line 1
        EXPECT_FALSE(cache.IsKept(2));
        EXPECT_TRUE(cache.IsKept(1));
        EXPECT_EQ(cache.Find(3)[0], 3);
    }
    EXPECT_EQ(cache.KeptLines(), 2u);
    EXPECT_FALSE(cache.KeepsEveryLine());
}

TEST(LineCacheAlone, KeepsEveryLineWhileAllFitAndNoneWentElsewhere) {
    LineCache none;
    EXPECT_FALSE(none.Exists());
    EXPECT_FALSE(none.KeepsEveryLine());

    LineCache cache;
    ASSERT_TRUE(cache.Reset(3, kWidth, 3 * kWidth));
    EXPECT_TRUE(cache.KeepsEveryLine());
    for (int y = 0; y < 3; y++) EXPECT_TRUE(Keep(cache, y));
    EXPECT_TRUE(cache.KeepsEveryLine());
    cache.NoteNotKept();
    EXPECT_FALSE(cache.KeepsEveryLine());

    LineCache small;
    ASSERT_TRUE(small.Reset(3, kWidth, 3 * kWidth - 1));
    EXPECT_FALSE(small.KeepsEveryLine());
}

TEST(LineCacheAlone, SmallerBudgetReleasesOldLinesButNotThoseInUse) {
    LineCache cache;
    ASSERT_TRUE(cache.Reset(4, kWidth, 4 * kWidth));
    for (int y = 0; y < 4; y++) EXPECT_TRUE(Keep(cache, y));
    {
        const LineCacheCall call(cache);
        ASSERT_NE(cache.Find(0), nullptr);
        cache.SetBudget(0);
        // Line 0 is in use by this call; the others go.
        EXPECT_EQ(cache.KeptLines(), 1u);
        EXPECT_TRUE(cache.IsKept(0));
        EXPECT_EQ(cache.Budget(), 0u);
    }
    cache.SetBudget(0);
    EXPECT_EQ(cache.KeptLines(), 0u);
    EXPECT_FALSE(cache.IsKept(0));
    EXPECT_FALSE(cache.KeepsEveryLine());
}

}  // namespace
