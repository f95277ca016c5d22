// Damaged and hostile chart files: what the header-only and the full open
// return, what they log, and what drawing (GetChartBits, RenderRegionView,
// GetThumbnail) then does. One table of single damages, the file cut at every
// byte, and claims of sizes that the file's bytes cannot hold, which must be
// refused before anything is allocated for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chart/damage_drawing.h"
#include "support/synthetic_charts.h"

namespace {

using orvik::writer::ChartLayout;
using orvik::writer::IndexMode;
using orvik::writer::PaletteEntry;
using orvik::writer::WriteOptions;
using synthetic::OpenBytes;
using synthetic::OpenedChart;
using namespace damage_drawing;

const std::string kDepthUnsupported = "   Chart File color bit depth not supported on chart ";
const std::string kSizeLimit = "   Chart File size exceeds the supported limit on chart ";
const std::string kEcr3Corrupt = "   Chart File ECR3 region corrupt on chart ";
const std::string kEcr3Length = "   ORVIK_PI: Warning:  ECR3 region length inconsistent: ";
const std::string kNoRgb = "   Chart File has no RGB palette on chart ";
const std::string kPostInitCorrupt = "   Chart File corrupt in PostInit() on chart ";
const std::string kBufferTooSmall = "   ifs_bufsize too small PostInit() on chart ";
const std::string kCannotPlace = "   Chart File georeference cannot be established on chart ";

constexpr int kW = 64;
constexpr int kH = 48;

// 64 x 48 Mercator chart, 18 bytes a line (runs of 8 pixels), every palette
// colour distinct from black so that black means "nothing drawn".
synthetic::Chart SmallChart() {
    synthetic::Layout layout;
    layout.width = kW;
    layout.height = kH;
    layout.metres_per_pixel = 100;
    synthetic::Chart chart(layout);
    chart.description().palettes["RGB"] = {PaletteEntry{1, 250, 250, 240}, PaletteEntry{2, 90, 160, 40},
                                           PaletteEntry{3, 200, 30, 30}, PaletteEntry{4, 30, 30, 200}};
    return chart;
}

void PutBigEndian32(std::string& bytes, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) bytes[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

uint32_t BigEndian32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << from << "\" in the header";
        return text;
    }
    return text.replace(at, from.size(), to);
}

struct DamageCase {
    const char* what;
    // Makes the damaged file from a fresh small chart, which it may change
    // first (the expected picture follows the chart's image and palette).
    std::function<std::string(synthetic::Chart&)> make;
    int header_only;      // result of the header-only open
    int full;             // result of the full open
    std::vector<std::string> messages;  // logged by the full open (each followed by the path)
    std::function<RowExpect(int y)> rows;  // the picture after a full open
};

// A later "BSB" record claims another size; nothing else in the file moves.
synthetic::Chart& WithSize(synthetic::Chart& chart, const std::string& ra) {
    chart.description().extra_lines.push_back("BSB/RA=" + ra);
    return chart;
}

std::string Trailing(synthetic::Chart& chart, ChartLayout* layout) {
    return synthetic::AsString(chart.Bytes({}, layout));
}

// Rewrites entries of the trailing line index.
std::string WithEntries(synthetic::Chart& chart,
                        const std::function<void(std::string&, const ChartLayout&, int)>& set) {
    ChartLayout layout;
    std::string bytes = Trailing(chart, &layout);
    for (int i = 0; i < kH; i++) set(bytes, layout, i);
    return bytes;
}

void SetEntry(std::string& bytes, const ChartLayout& layout, int i, uint32_t value) {
    PutBigEndian32(bytes, static_cast<size_t>(layout.index_offset) + 4 * i, value);
}

// A chart with a type-3 region of 2 head bytes a line, not padded, whose
// record and head-size field are rewritten.
std::string WithRegion(synthetic::Chart& chart, long long offset_shift, long long length_shift, long long head_size) {
    WriteOptions options;
    options.index_mode = IndexMode::kRegion3;
    options.head_size = 2;
    options.pad_region = false;
    ChartLayout layout;
    std::string bytes = synthetic::AsString(chart.Bytes(options, &layout));
    const std::string old_record =
        "ECR/3," + std::to_string(layout.index_offset) + "," + std::to_string(layout.region_length);
    char record[96];
    snprintf(record, sizeof record, "ECR/3,%lld,%lld", layout.index_offset + offset_shift,
             layout.region_length + length_shift);
    const size_t head_field = static_cast<size_t>(layout.index_offset) + 4 * kH;
    if (head_size >= 0) PutBigEndian32(bytes, head_field, static_cast<uint32_t>(head_size));
    // The record may change its width: the region moves with it.
    const std::string changed = Replace(bytes, old_record, record);
    return changed;
}

std::string WithExtraLines(synthetic::Chart& chart, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) chart.description().extra_lines.push_back(l);
    return Trailing(chart, nullptr);
}

// Every record line of the header padded with commas to `length` bytes.
std::string PaddedHeaderLines(synthetic::Chart& chart, size_t length) {
    ChartLayout layout;
    const std::string bytes = Trailing(chart, &layout);
    const std::string header = bytes.substr(0, layout.header_size);
    const std::string rest = bytes.substr(layout.header_size);
    std::string padded;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find("\r\n", start);
        if (end == std::string::npos) end = header.size();
        std::string line = header.substr(start, end - start);
        if (line.size() < length) line.append(length - line.size(), ',');
        padded += line + "\r\n";
        start = end + 2;
    }
    // Line offsets move with the header: shift the trailing index.
    std::string out = padded + rest;
    const int64_t shift = static_cast<int64_t>(padded.size()) - layout.header_size;
    const size_t index = static_cast<size_t>(layout.index_offset + shift);
    for (int i = 0; i < kH; i++)
        PutBigEndian32(out, index + 4 * i, static_cast<uint32_t>(BigEndian32At(out, index + 4 * i) + shift));
    return out;
}

const DamageCase kCases[] = {
    {"intact chart", [](synthetic::Chart& c) { return Trailing(c, nullptr); }, 0, 0, {},
     [](int) { return Image(); }},

    // ---- line index entries ----
    {"last line's entry beyond the end of the file",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == kH - 1) SetEntry(b, l, i, static_cast<uint32_t>(b.size() + 8));
         });
     },
     // Line 46 now ends past the end of the file as well.
     0, 0, {}, [](int y) { return y >= kH - 2 ? RowExpect{RowExpect::kMissing, 0} : Image(); }},
    {"every entry beyond the end of the file, ascending",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             SetEntry(b, l, i, static_cast<uint32_t>(b.size() + 8 + 4 * i));
         });
     },
     0, 0, {}, [](int) { return RowExpect{RowExpect::kMissing, 0}; }},
    {"a middle entry beyond the end of the file",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == 20) SetEntry(b, l, i, static_cast<uint32_t>(b.size() + 8));
         });
     },
     0, 2, {kBufferTooSmall}, nullptr},
    {"an entry beyond 2^31",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == 20) SetEntry(b, l, i, 0x90000000u);
         });
     },
     0, 2, {kPostInitCorrupt}, nullptr},
    {"descending entries",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == 20) SetEntry(b, l, i, static_cast<uint32_t>(l.line_offsets[19] - 1));
         });
     },
     0, 2, {kPostInitCorrupt}, nullptr},
    {"a zero entry in the middle",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == 10) SetEntry(b, l, i, 0);
         });
     },
     0, 2, {kPostInitCorrupt}, nullptr},
    {"a zero entry for line 0",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == 0) SetEntry(b, l, i, 0);
         });
     },
     0, 2, {kBufferTooSmall}, nullptr},
    {"an index of zeros",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) { SetEntry(b, l, i, 0); });
     },
     0, 0, {}, [](int) { return RowExpect{RowExpect::kMissing, 0}; }},
    {"a middle entry pointing into the header",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == 5) SetEntry(b, l, i, 10);
         });
     },
     0, 2, {kPostInitCorrupt}, nullptr},
    {"every entry pointing into the header",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) { SetEntry(b, l, i, 10); });
     },
     // Empty lines are rows of index 0; the last line decodes header text.
     0, 0, {}, [](int y) { return y < kH - 1 ? RowExpect{RowExpect::kIndex, 0} : RowExpect{RowExpect::kAny, 0}; }},

    // ---- line lengths ----
    {"a line's slot shorter than its runs",
     [](synthetic::Chart& c) {
         // Line 20 keeps its number and two runs (16 pixels); line 21 starts
         // in the middle of line 20.
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i == 21) SetEntry(b, l, i, static_cast<uint32_t>(l.line_offsets[20] + 5));
         });
     },
     0, 0, {},
     [](int y) {
         if (y == 20) return RowExpect{RowExpect::kImagePrefix, 16};
         if (y == 21) return RowExpect{RowExpect::kAny, 0};
         return Image();
     }},
    {"a line longer than 4 x width that is not the last",
     [](synthetic::Chart& c) {
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i >= 1 && i <= 20) SetEntry(b, l, i, static_cast<uint32_t>(l.line_offsets[1]));
         });
     },
     0, 2, {kBufferTooSmall}, nullptr},
    {"a last line longer than 4 x width",
     [](synthetic::Chart& c) {
         // Lines 30 .. 46 are empty; the last line holds lines 30 .. 47 and
         // decodes as line 30.
         return WithEntries(c, [](std::string& b, const ChartLayout& l, int i) {
             if (i >= 30) SetEntry(b, l, i, static_cast<uint32_t>(l.line_offsets[30]));
         });
     },
     0, 0, {},
     [](int y) {
         if (y == kH - 1) return RowExpect{RowExpect::kImageOfRow, 30};
         if (y >= 30) return RowExpect{RowExpect::kIndex, 0};
         return Image();
     }},
    {"a run past the line's end",
     [](synthetic::Chart& c) {
         ChartLayout l;
         std::string b = Trailing(c, &l);
         // Line 12: line number, then index 2 with one length byte of 7.
         const size_t run = static_cast<size_t>(l.line_offsets[12]) + 1;
         EXPECT_EQ(static_cast<unsigned char>(b[run]), 0x82);
         EXPECT_EQ(static_cast<unsigned char>(b[run + 1]), 0x07);
         b[run + 1] = 0x7F;  // 128 pixels, twice the width
         return b;
     },
     0, 0, {}, [](int y) { return y == 12 ? RowExpect{RowExpect::kIndex, 2} : Image(); }},
    {"length bytes running to the end of the line's bytes",
     [](synthetic::Chart& c) {
         ChartLayout l;
         std::string b = Trailing(c, &l);
         // After the line number: one run of index 127 whose length bytes
         // never end.
         for (int k = l.line_offsets[12] + 1; k < l.line_offsets[13]; k++) b[k] = '\xFF';
         return b;
     },
     0, 0, {}, [](int y) { return y == 12 ? RowExpect{RowExpect::kIndex, 127} : Image(); }},

    // ---- colour bit depth ----
    {"bit depth 0",
     [](synthetic::Chart& c) {
         ChartLayout l;
         std::string b = Trailing(c, &l);
         b[l.depth_offset] = 0;
         return b;
     },
     0, 2, {kDepthUnsupported}, nullptr},
    {"bit depth 8",
     [](synthetic::Chart& c) {
         ChartLayout l;
         std::string b = Trailing(c, &l);
         b[l.depth_offset] = 8;
         return b;
     },
     0, 2, {kDepthUnsupported}, nullptr},
    {"bit depth -1",
     [](synthetic::Chart& c) {
         ChartLayout l;
         std::string b = Trailing(c, &l);
         b[l.depth_offset] = '\xFF';
         return b;
     },
     0, 2, {kDepthUnsupported}, nullptr},
    {"file ending before the bit depth",
     [](synthetic::Chart& c) {
         ChartLayout l;
         return Trailing(c, &l).substr(0, static_cast<size_t>(l.depth_offset));
     },
     0, 2, {kDepthUnsupported}, nullptr},

    // ---- type-3 region ----
    {"type-3 region intact (not padded, warns)", [](synthetic::Chart& c) { return WithRegion(c, 0, 0, -1); }, 0, 0,
     {kEcr3Length}, [](int) { return Image(); }},
    {"type-3 region shorter than its offsets", [](synthetic::Chart& c) { return WithRegion(c, 0, -(2 * kH + 2), -1); },
     0, 2, {kEcr3Corrupt}, nullptr},
    {"type-3 region one byte short of its head bytes", [](synthetic::Chart& c) { return WithRegion(c, 0, -1, -1); }, 0,
     2, {kEcr3Length, kEcr3Corrupt}, nullptr},
    {"type-3 region with a negative head size", [](synthetic::Chart& c) { return WithRegion(c, 0, 0, 0xFFFFFFF0LL); },
     0, 2, {kEcr3Length, kEcr3Corrupt}, nullptr},
    {"type-3 region with a huge head size", [](synthetic::Chart& c) { return WithRegion(c, 0, 0, 0x7FFFFFFFLL); }, 0,
     2, {kEcr3Length, kEcr3Corrupt}, nullptr},
    {"type-3 region reaching past the end of the file",
     [](synthetic::Chart& c) { return WithRegion(c, 0, 1000000, -1); }, 0, 2, {kEcr3Corrupt}, nullptr},
    {"type-3 region at a negative offset", [](synthetic::Chart& c) { return WithRegion(c, -100000, 0, -1); }, 0, 2,
     {kEcr3Corrupt}, nullptr},
    {"type-3 region of 2 GB in a small file",
     [](synthetic::Chart& c) { return WithRegion(c, 0, 2147483000LL, -1); }, 0, 2, {kEcr3Corrupt}, nullptr},

    // ---- sizes ----
    {"RA=2147483647,2147483647",
     [](synthetic::Chart& c) { return Trailing(WithSize(c, "2147483647,2147483647"), nullptr); }, 0,
     2, {kSizeLimit}, nullptr},
    {"RA=1000000,1000000 in a small file",
     [](synthetic::Chart& c) { return Trailing(WithSize(c, "1000000,1000000"), nullptr); }, 0, 2,
     {kPostInitCorrupt}, nullptr},
    {"RA=1000000,1000000 with a type-3 region",
     [](synthetic::Chart& c) { return WithRegion(WithSize(c, "1000000,1000000"), 0, 0, -1); }, 0, 2,
     {kEcr3Corrupt}, nullptr},
    {"RA=-64,48", [](synthetic::Chart& c) { return Trailing(WithSize(c, "-64,48"), nullptr); }, 2, 2,
     {}, nullptr},
    {"RA=4294967360,48 (beyond 32 bits)",
     [](synthetic::Chart& c) { return Trailing(WithSize(c, "4294967360,48"), nullptr); }, 0, 2,
     {kSizeLimit}, nullptr},

    // ---- reference points ----
    {"no REF record",
     [](synthetic::Chart& c) {
         c.description().references.clear();
         return Trailing(c, nullptr);
     },
     0, 2, {kCannotPlace}, nullptr},
    {"one REF record",
     [](synthetic::Chart& c) {
         c.description().references.resize(1);
         return Trailing(c, nullptr);
     },
     0, 2, {kCannotPlace}, nullptr},
    {"REF records all at one pixel",
     [](synthetic::Chart& c) {
         for (auto& r : c.description().references) r.x = r.y = 7;
         return Trailing(c, nullptr);
     },
     0, 2, {kCannotPlace}, nullptr},
    {"REF records all at one position",
     [](synthetic::Chart& c) {
         for (auto& r : c.description().references) {
             r.lat = 54.4;
             r.lon = 10.3;
         }
         return Trailing(c, nullptr);
     },
     0, 2, {kCannotPlace}, nullptr},

    // ---- palettes ----
    {"palette records with indices beyond the table",
     [](synthetic::Chart& c) {
         // Indices 5 (a table entry no record set) and 100 (past the table)
         // are drawn black.
         for (int x = 0; x < kW; x++) {
             c.image().indices[static_cast<size_t>(3) * kW + x] = 5;
             c.image().indices[static_cast<size_t>(4) * kW + x] = 100;
         }
         return WithExtraLines(c, {"RGB/200,9,9,9", "RGB/-3,9,9,9", "RGB/2147483647,9,9,9", "NGT/99999,1,2,3"});
     },
     0, 0, {}, [](int) { return Image(); }},
    {"no RGB record",
     [](synthetic::Chart& c) {
         c.description().palettes["DAY"] = c.description().palettes["RGB"];
         c.description().palettes.erase("RGB");
         return Trailing(c, nullptr);
     },
     0, 2, {kNoRgb}, nullptr},

    // ---- header lines ----
    {"header lines of 3999 bytes", [](synthetic::Chart& c) { return PaddedHeaderLines(c, 3999); }, 0, 0, {},
     [](int) { return Image(); }},
    // The 4000th byte of each line is lost; the line break still ends it.
    {"header lines of 4000 bytes", [](synthetic::Chart& c) { return PaddedHeaderLines(c, 4000); }, 0, 0, {},
     [](int) { return Image(); }},
    {"header lines of 4001 bytes", [](synthetic::Chart& c) { return PaddedHeaderLines(c, 4001); }, 0, 0, {},
     [](int) { return Image(); }},
    {"header without any line break",
     [](synthetic::Chart& c) {
         ChartLayout l;
         std::string b = Trailing(c, &l);
         std::string header = b.substr(0, l.header_size), flat;
         for (char ch : header)
             if (ch != '\r' && ch != '\n') flat += ch;
         return flat + b.substr(l.header_size);
     },
     2, 2, {}, nullptr},
    {"NUL bytes and invalid UTF-8 in CED and ECR",
     [](synthetic::Chart& c) {
         return WithExtraLines(c, {std::string("CED/SE=1\0\xFE\xFE,ED=\xC3(", 17),
                                   "CED/SE=\xC0\xAF\xFD,ED=\xC3\x28\xA0",
                                   "ECR/3,\xFE\xFE,99,\xC0\xAF",
                                   std::string("ECR/3\0,900,1208", 15),
                                   "CED/ED=\xE2\x82,SE=\xF0\x9F\x98",
                                   "ECR/3,1\x80,2\xC3",
                                   std::string("ECR/\0\0\0", 7)});
     },
     0, 0, {}, [](int) { return Image(); }},
    {"a byte 0xFF in a CED line (ends the header scan)",
     [](synthetic::Chart& c) { return WithExtraLines(c, {"CED/SE=\xFF,ED=2001-02-03"}); }, 2, 2, {}, nullptr},
};

TEST(DamagedFiles, EachDamageGivesItsResultMessageAndDrawing) {
    for (const DamageCase& c : kCases) {
        SCOPED_TRACE(c.what);
        synthetic::Chart chart = SmallChart();
        const std::string bytes = c.make(chart);

        OpenedChart header = OpenBytes(bytes, PI_HEADER_ONLY);
        EXPECT_EQ(header.result, c.header_only);
        EXPECT_TRUE(header.messages.empty()) << ::testing::PrintToString(header.messages);

        OpenedChart full = OpenBytes(bytes);
        EXPECT_EQ(full.result, c.full);
        std::vector<std::string> expected;
        for (const std::string& m : c.messages) expected.push_back(m + full.path());
        EXPECT_EQ(full.messages, expected);
        EXPECT_EQ(full.chart->IsReadyToRender(), c.full == 0);

        if (c.full == 0) {
            ASSERT_TRUE(c.rows) << "an opened chart needs its picture";
            ExpectDrawing(chart, *full.chart, c.rows);
        } else {
            ExpectNothingDrawn(*full.chart, kW, kH);
        }
    }
}

// The file cut after every byte, for both kinds of line index: the opens
// return 0 or 2 and never crash; a chart that opens draws.
TEST(DamagedFiles, FileCutAtEveryByte) {
    for (IndexMode mode : {IndexMode::kTrailing, IndexMode::kRegion3}) {
        SCOPED_TRACE(mode == IndexMode::kTrailing ? "trailing index" : "type-3 region");
        synthetic::Chart chart = SmallChart();
        WriteOptions options;
        options.index_mode = mode;
        options.head_size = mode == IndexMode::kRegion3 ? 1 : 0;
        ChartLayout layout;
        const std::string full = synthetic::AsString(chart.Bytes(options, &layout));
        TempChartFile file("");
        int opened = 0;
        for (size_t cut = 0; cut < full.size(); cut++) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            file.Write(full.substr(0, cut));
            wxLogNull quiet;  // outlives the charts, whose deletion logs
            const wxString path = wxString::FromUTF8(file.path());
            {
                ChartOrvik c;
                ASSERT_EQ(c.Init(path, PI_HEADER_ONLY), cut <= static_cast<size_t>(layout.header_size) ? 2 : 0);
            }
            ChartOrvik c;
            const int result = c.Init(path, 0);
            ASSERT_TRUE(result == 0 || result == 2) << result;
            ASSERT_EQ(c.IsReadyToRender(), result == 0);
            if (result != 0) {
                ExpectNothingDrawn(c, kW, kH);
                continue;
            }
            opened++;
            // Whatever the index says, drawing stays inside its buffers.
            std::vector<unsigned char> bits(3 * kW * kH);
            wxRect whole(0, 0, kW, kH);
            ASSERT_TRUE(c.GetChartBits(whole, bits.data(), 1));
            c.GetThumbnail(kW / 4, kH / 4, 1);
            ASSERT_TRUE(c.RenderRegionView(ViewOver(chart, c, 1.0), wxRegion(0, 0, kW, kH)).IsOk());
        }
        // A cut region lies partly past the end of the file.
        if (mode == IndexMode::kRegion3) {
            EXPECT_EQ(opened, 0);
        }
    }
}

// Bytes after the header changed at random (line number, runs, index, the
// type-3 region): every open returns 0 or 2, and an opened chart draws
// within its buffers (AddressSanitizer watches those).
TEST(DamagedFiles, ScrambledRasterAndIndex) {
    uint32_t state = 2024;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    TempChartFile file("");
    for (IndexMode mode : {IndexMode::kTrailing, IndexMode::kRegion3}) {
        synthetic::Chart chart = SmallChart();
        WriteOptions options;
        options.index_mode = mode;
        options.head_size = mode == IndexMode::kRegion3 ? 2 : 0;
        options.depth = 3;
        ChartLayout layout;
        const std::string full = synthetic::AsString(chart.Bytes(options, &layout));
        const size_t first = static_cast<size_t>(layout.depth_offset) + 1;
        int opened = 0;
        for (int round = 0; round < 300; round++) {
            std::string bytes = full;
            const int flips = 1 + static_cast<int>(next() % 6);
            for (int i = 0; i < flips; i++)
                bytes[first + next() % (bytes.size() - first)] = static_cast<char>(next() & 0xFF);
            file.Write(bytes);
            wxLogNull quiet;  // outlives the chart, whose deletion logs
            ChartOrvik c;
            const int result = c.Init(wxString::FromUTF8(file.path()), 0);
            ASSERT_TRUE(result == 0 || result == 2) << "round " << round;
            if (result != 0) continue;
            opened++;
            std::vector<unsigned char> bits(3 * (kW + 20) * (kH + 20));
            wxRect around(-10, -10, kW + 20, kH + 20);
            ASSERT_TRUE(c.GetChartBits(around, bits.data(), 1));
            ASSERT_TRUE(c.GetChartBits(around, bits.data(), 3));
            c.GetThumbnail(kW / 3, kH / 3, 1);
            ASSERT_TRUE(c.RenderRegionView(ViewOver(chart, c, 1.0), wxRegion(0, 0, kW, kH)).IsOk());
            ASSERT_TRUE(c.RenderRegionView(ViewOver(chart, c, 2.0), wxRegion(0, 0, kW / 2, kH / 2)).IsOk());
            ASSERT_TRUE(c.RenderRegionView(ViewOver(chart, c, 0.5), wxRegion(0, 0, 2 * kW, 2 * kH)).IsOk());
        }
        // Changes to run bytes leave the chart open, so drawing is exercised.
        EXPECT_GT(opened, 0);
    }
}

// ---- bounded memory -------------------------------------------------------

// Files whose header claims sizes the file cannot hold. Each is refused with
// its message before the line index or the head bytes exist.
struct Claim {
    const char* what;
    std::function<std::string(synthetic::Chart&)> make;
    std::vector<std::string> messages;
};

const Claim kClaims[] = {
    {"1000000 lines, trailing index in a 2 kB file",
     [](synthetic::Chart& c) { return Trailing(WithSize(c, "64,1000000"), nullptr); },
     {kPostInitCorrupt}},
    {"1000000 x 1000000, trailing index",
     [](synthetic::Chart& c) { return Trailing(WithSize(c, "1000000,1000000"), nullptr); },
     {kPostInitCorrupt}},
    {"type-3 region of 2 GB", [](synthetic::Chart& c) { return WithRegion(c, 0, 2147483000LL, -1); },
     {kEcr3Corrupt}},
    {"type-3 region for 1000000 lines",
     [](synthetic::Chart& c) { return WithRegion(WithSize(c, "64,1000000"), 0, 0, -1); },
     {kEcr3Corrupt}},
    {"type-3 head size of 2^31 - 1", [](synthetic::Chart& c) { return WithRegion(c, 0, 0, 0x7FFFFFFFLL); },
     {kEcr3Length, kEcr3Corrupt}},
    {"type-3 head size of 4 x width for lines 1000000 wide",
     [](synthetic::Chart& c) { return WithRegion(WithSize(c, "1000000,48"), 0, 0, 4000000); },
     {kEcr3Length, kEcr3Corrupt}},
};

// Opens every claim; returns a description of the first one that did not
// behave, or an empty string.
std::string OpenClaims() {
    for (const Claim& claim : kClaims) {
        synthetic::Chart chart = SmallChart();
        OpenedChart o = OpenBytes(claim.make(chart));
        std::vector<std::string> expected;
        for (const std::string& m : claim.messages) expected.push_back(m + o.path());
        if (o.result != 2 || o.messages != expected)
            return std::string(claim.what) + ": result " + std::to_string(o.result) + ", logged " +
                   ::testing::PrintToString(o.messages);
        if (!o.chart->Raster().Index().IsEmpty() || o.chart->Raster().Cache().Exists())
            return std::string(claim.what) + ": index, heads or line cache allocated";
    }
    return "";
}

TEST(DamagedFilesMemory, ClaimsTheFileCannotHoldAllocateNothingForThem) {
    const std::string failure = OpenClaims();
    EXPECT_TRUE(failure.empty()) << failure;
}

#if defined(__SANITIZE_ADDRESS__)
#define ORVIK_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVIK_TEST_UNDER_ASAN 1
#endif
#endif

#ifndef ORVIK_TEST_UNDER_ASAN
// Current size of this process's address space, in bytes.
size_t AddressSpaceBytes() {
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0;
    const int read = fscanf(f, "%lu", &pages);
    fclose(f);
    return read == 1 ? pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}
#endif

// The same files opened in a child whose address space may grow by 256 MB
// only: an attempt to allocate what the claims say would fail there and give
// another result or message.
TEST(DamagedFilesMemory, ClaimsOpenWithinA256MegabyteAddressSpaceLimit) {
#ifdef ORVIK_TEST_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
    const size_t now = AddressSpaceBytes();
    ASSERT_GT(now, 0u);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_fds[0]);
        const rlim_t limit = static_cast<rlim_t>(now) + (rlim_t{256} << 20);
        const struct rlimit rl = {limit, limit};
        std::string failure;
        if (setrlimit(RLIMIT_AS, &rl) != 0) failure = "setrlimit failed";
        // The limit bites: a 1 GB block is out of reach.
        if (failure.empty()) {
            void* probe = malloc(size_t{1} << 30);
            if (probe) failure = "the limit does not stop a 1 GB allocation";
            free(probe);
        }
        if (failure.empty()) failure = OpenClaims();
        if (!failure.empty() && write(pipe_fds[1], failure.data(), failure.size()) < 0) _exit(3);
        _exit(failure.empty() ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string report;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(got));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not exit normally: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << report;
#endif
}

}  // namespace
