// The farthest-pair search against the comparison of every pair it replaces:
// the same pair, ties and duplicates included, on fixed and random point sets.
#include "georef/farthest_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Every pair in order, the differences in single precision: a strictly larger
// distance replaces the pair kept, so the first of equal distances stays.
IndexPair AllPairs(const std::vector<PixelXY>& p) {
    IndexPair best;
    double farthest = 0;
    for (int i = 0; i < static_cast<int>(p.size()); i++) {
        for (int j = i + 1; j < static_cast<int>(p.size()); j++) {
            const double dx = p[i].x - p[j].x;
            const double dy = p[i].y - p[j].y;
            const double d = dx * dx + dy * dy;
            if (d > farthest) farthest = d, best = {i, j};
        }
    }
    return best;
}

std::vector<PixelXY> Points(std::initializer_list<std::pair<float, float>> xy) {
    std::vector<PixelXY> p;
    for (const auto& v : xy) p.push_back({v.first, v.second});
    return p;
}

// All whole points on the circle x² + y² = r2, in a scrambled order.
std::vector<PixelXY> OnCircle(int r2, std::mt19937& rng) {
    std::vector<PixelXY> p;
    for (int x = -2000; x <= 2000; x++) {
        const int y = static_cast<int>(std::lround(std::sqrt(std::max(0, r2 - x * x))));
        if (x * x + y * y != r2) continue;
        p.push_back({static_cast<float>(x), static_cast<float>(y)});
        if (y != 0) p.push_back({static_cast<float>(x), static_cast<float>(-y)});
    }
    std::shuffle(p.begin(), p.end(), rng);
    return p;
}

void ExpectSamePair(const std::vector<PixelXY>& p) {
    const IndexPair expected = AllPairs(p);
    const IndexPair fast = FindFarthestPair(p);
    EXPECT_EQ(fast.first, expected.first);
    EXPECT_EQ(fast.second, expected.second);
}

TEST(FarthestPair, FixedSets) {
    const float kEdge = 8388608.0f;  // 2^23, the last whole value taken exactly
    const struct {
        const char* name;
        std::vector<PixelXY> points;
        IndexPair expected;
    } cases[] = {
        {"none", {}, {0, 0}},
        {"one", Points({{5, 5}}), {0, 0}},
        {"all in one place", Points({{3, 4}, {3, 4}, {3, 4}}), {0, 0}},
        {"two", Points({{0, 0}, {3, 4}}), {0, 1}},
        {"on one line", Points({{5, 0}, {0, 0}, {2, 0}, {9, 0}, {1, 0}}), {1, 3}},
        {"square: the first diagonal", Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), {0, 2}},
        {"square: the diagonal of the first point", Points({{1, 0}, {0, 0}, {1, 1}, {0, 1}}), {0, 3}},
        {"duplicate of a far corner before it", Points({{5, 5}, {10, 10}, {0, 0}, {10, 10}}), {1, 2}},
        {"duplicate comes first", Points({{10, 10}, {4, 4}, {0, 0}, {10, 10}, {0, 0}}), {0, 2}},
        {"rectangle with a repeated corner", Points({{0, 0}, {8, 0}, {8, 3}, {0, 3}, {8, 3}}), {0, 2}},
        {"interior and edge points", Points({{2, 1}, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {2, 0}}), {1, 3}},
        {"corners at the exact limit", Points({{-kEdge, -kEdge}, {kEdge, kEdge}, {kEdge, -kEdge}}), {0, 1}},
        // 2^25 - 1 rounds to 2^25 in single precision: both pairs measure
        // 2^50 and the first is kept, unlike in exact arithmetic.
        {"beyond the limit, rounded as before", Points({{33554432, 0}, {1, 0}, {0, 0}}), {0, 1}},
        {"fractional", Points({{0.5f, 0}, {0, 0.25f}, {10.75f, 3}, {-2.5f, -1}}), {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexPair fast = FindFarthestPair(c.points);
        EXPECT_EQ(fast.first, c.expected.first);
        EXPECT_EQ(fast.second, c.expected.second);
        ExpectSamePair(c.points);
    }
}

TEST(FarthestPair, ManyPairsAtTheLargestDistance) {
    // Whole points on a circle: every opposite pair is a diameter; shuffled,
    // so the first of them in order lies anywhere.
    std::mt19937 rng(12345);
    for (int r2 : {25, 65, 325, 1105, 5525, 27625, 71825, 138125, 160225, 801125}) {
        for (int round = 0; round < 5; round++) {
            SCOPED_TRACE(::testing::Message() << "r2 " << r2 << " round " << round);
            std::vector<PixelXY> p = OnCircle(r2, rng);
            // Some points twice, and centres that are never the answer.
            for (int k = 0; k < 4; k++) p.insert(p.begin() + rng() % p.size(), p[rng() % p.size()]);
            p.insert(p.begin() + rng() % p.size(), PixelXY{0, 0});
            ExpectSamePair(p);
        }
    }
}

TEST(FarthestPair, RandomSetsWithDuplicatesAndTies) {
    std::mt19937 rng(2024);
    const int ranges[] = {1, 2, 3, 5, 10, 100, 5000, 8388608};
    for (int range : ranges) {
        for (int round = 0; round < 400; round++) {
            SCOPED_TRACE(::testing::Message() << "range " << range << " round " << round);
            std::uniform_int_distribution<int> coordinate(-range, range);
            const int n = static_cast<int>(rng() % 40);
            std::vector<PixelXY> p;
            for (int i = 0; i < n; i++) {
                if (!p.empty() && rng() % 4 == 0)
                    p.push_back(p[rng() % p.size()]);
                else
                    p.push_back({static_cast<float>(coordinate(rng)), static_cast<float>(coordinate(rng))});
            }
            ExpectSamePair(p);
            if (HasFailure()) return;
        }
    }
}

TEST(FarthestPair, LargeRandomSets) {
    // Enough points for hulls of many corners: on a disc and on a thin ring.
    std::mt19937 rng(77);
    std::normal_distribution<double> normal(0, 1);
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE(round);
        std::vector<PixelXY> p;
        for (int i = 0; i < 3000; i++) {
            const double a = normal(rng), b = normal(rng);
            const double scale = round % 2 ? 100000 / std::max(1e-9, std::hypot(a, b)) : 20000;
            p.push_back({static_cast<float>(std::lround(a * scale)), static_cast<float>(std::lround(b * scale))});
        }
        ExpectSamePair(p);
    }
}

}  // namespace
