// The palette slots on their own: records by their numbers, slots without a
// record, and the growth of the tables.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "raster/chart_palettes.h"

namespace {

uint32_t Rgb(int r, int g, int b) { return r + g * 256u + b * 65536u; }
uint32_t Bgr(int r, int g, int b) { return b + g * 256u + r * 65536u; }

TEST(PaletteSlots, SlotOutsideTheEightIsIgnored) {
    ChartPalettes palettes;
    const int values[4] = {1, 1, 2, 3};
    palettes.AddEntry(8, values);
    palettes.AddEntry(1000, values);
    palettes.AddEntry(-1, values);
    for (int slot = 0; slot < kPaletteSlotCount; slot++) EXPECT_EQ(palettes.Slot(slot), nullptr) << slot;
}

TEST(PaletteSlots, ManyRecordsMoveTheTablesOnlyLogarithmicallyOften) {
    // Room made for one more entry a record copies the whole table every
    // time; each move shows as a new address.
    ChartPalettes palettes;
    int moves = 0;
    const uint32_t* last = nullptr;
    for (int i = 0; i < kPaletteIndexLimit; i++) {
        const int values[4] = {i, i, 0, 0};
        palettes.AddEntry(0, values);
        const uint32_t* now = palettes.Slot(0)->rgb_table.data();
        if (now != last) moves++;
        last = now;
    }
    EXPECT_LE(moves, 12);
    ASSERT_EQ(palettes.Slot(0)->rgb_table.size(), 257u);  // each record adds one entry
    EXPECT_EQ(palettes.Slot(0)->rgb_table[255], Rgb(255, 0, 0));
}

TEST(PaletteSlots, EmptySlotsTakeACopyOfTheRgbPalette) {
    ChartPalettes palettes;
    EXPECT_FALSE(palettes.FillEmptySlots());  // nothing to copy from
    const int night[4] = {1, 4, 5, 6};
    palettes.AddEntry(3, night);
    EXPECT_FALSE(palettes.FillEmptySlots());
    EXPECT_EQ(palettes.Slot(1), nullptr);

    const int day[4] = {2, 1, 2, 3};
    palettes.AddEntry(0, day);
    ASSERT_TRUE(palettes.FillEmptySlots());
    for (int slot = 0; slot < kPaletteSlotCount; slot++) {
        const ChartPalette* p = palettes.Slot(slot);
        ASSERT_NE(p, nullptr) << slot;
        if (slot == 3) {
            EXPECT_EQ(p->rgb_table, (std::vector<uint32_t>{0, Rgb(4, 5, 6)}));
            continue;
        }
        EXPECT_EQ(p->rgb_table, (std::vector<uint32_t>{0, 0, Rgb(1, 2, 3)})) << slot;
        EXPECT_EQ(p->bgr_table, (std::vector<uint32_t>{0, 0, Bgr(1, 2, 3)})) << slot;
        // A copy, not the same storage.
        if (slot != 0) {
            EXPECT_NE(p->rgb_table.data(), palettes.Slot(0)->rgb_table.data()) << slot;
        }
    }
}

}  // namespace
