// Opens of damaged files: the results of the header-only and the full open,
// the lines each logged (the path written "<path>"), the line logged on
// closing, and, where the full open succeeds, what drawing then shows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "digest_book.h"
#include "draw_steps.h"

namespace {

using orvik::writer::ChartLayout;
using orvik::writer::IndexMode;
using orvik::writer::WriteOptions;

// The height is also the number of line entries in the index, so kH - 1 below names the last
// entry, 47.
constexpr int kW = 64;
constexpr int kH = 48;

// Each call builds the same chart from the same layout, so a position taken from one copy holds
// for the file written from another.
synthetic::Chart SmallChart() {
    synthetic::Layout layout;
    layout.width = kW;
    layout.height = kH;
    layout.metres_per_pixel = 100;
    return synthetic::Chart(layout);
}

// A written file with the offsets its writer reported; the cases aim their damage by these offsets
// instead of parsing the file again.
struct Damaged {
    std::vector<uint8_t> bytes;
    ChartLayout layout;
};

Damaged Write(const WriteOptions& options = {}) {
    Damaged d;
    synthetic::Chart chart = SmallChart();
    d.bytes = orvik::writer::BuildChartBytes(chart.description(), chart.image(), options, nullptr, &d.layout);
    return d;
}

// Writes the highest byte first: 0x01020304 becomes 01 02 03 04. at() throws when the position
// lies past the end, so a wrong offset cannot write outside the vector.
void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) bytes.at(at + k) = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// The trailing index with entry i set to value(i, layout, file size), or
// left as it is where value gives nothing.
std::vector<uint8_t> Entries(const std::function<int64_t(int, const ChartLayout&, size_t)>& value) {
    Damaged d = Write();
    for (int i = 0; i < kH; i++) {
        // The value is 64 bits wide so that INT64_MIN can mean "leave this entry" without clashing
        // with any 32-bit entry, 0 and negative ones included.
        const int64_t v = value(i, d.layout, d.bytes.size());
        // Entries are four bytes each, so entry 20 lies 80 bytes into the index. The cast keeps
        // the low 32 bits: -16 is stored as 0xFFFFFFF0.
        if (v != INT64_MIN) PutBigEndian32(d.bytes, static_cast<size_t>(d.layout.index_offset) + 4 * i, static_cast<uint32_t>(v));
    }
    return d.bytes;
}

// A type-3 region whose record names another length (or offset).
std::vector<uint8_t> Region(int64_t length_shift, int64_t offset_shift, bool pad) {
    WriteOptions options;
    options.index_mode = IndexMode::kRegion3;
    options.head_size = 2;
    options.pad_region = pad;
    Damaged d = Write(options);
    // A std::string may hold zero bytes, so the whole file, raster included, can be searched and
    // edited as text.
    std::string text(d.bytes.begin(), d.bytes.end());
    const std::string old_record =
        "ECR/3," + std::to_string(d.layout.index_offset) + "," + std::to_string(d.layout.region_length);
    const std::string record = "ECR/3," + std::to_string(d.layout.index_offset + offset_shift) + "," +
                               std::to_string(d.layout.region_length + length_shift);
    const size_t at = text.find(old_record);
    // The new record must have as many digits as the old one. A length going from 1002 to 994
    // would shorten the text and move all that follows, so that the offsets no longer fit. The
    // case then fails but still returns the unchanged file.
    if (at == std::string::npos || record.size() != old_record.size()) {
        ADD_FAILURE() << "cannot rewrite " << old_record << " as " << record;
        return d.bytes;
    }
    text.replace(at, old_record.size(), record);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Callers take the position from a separate Write() with the same default options; this works
// because both calls lay the file out alike.
std::vector<uint8_t> WithByte(size_t at, uint8_t value) {
    Damaged d = Write();
    d.bytes.at(at) = value;
    return d.bytes;
}

// The value that Entries takes as "leave this entry as it is".
constexpr int64_t kKeep = INT64_MIN;

// The bytes are made only when the case runs. The name becomes part of the digest's key, so
// renaming a case parts it from its stored line.
struct OpenCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

// The intact files give the undamaged results to compare with. In the depth cases 0xF9 is -7 when
// read as a signed byte; region3-only-offsets names a region 2 * 48 + 1 = 97 bytes shorter than
// the one written.
const OpenCase kCases[] = {
    {"intact", [] { return Write().bytes; }},
    {"index-last-past-end",
     [] { return Entries([](int i, const ChartLayout&, size_t n) { return i == kH - 1 ? int64_t(n + 8) : kKeep; }); }},
    {"index-all-past-end",
     [] { return Entries([](int i, const ChartLayout&, size_t n) { return int64_t(n + 8 + 4 * i); }); }},
    {"index-middle-past-end",
     [] { return Entries([](int i, const ChartLayout&, size_t n) { return i == 20 ? int64_t(n + 8) : kKeep; }); }},
    {"index-decreasing", [] {
         return Entries([](int i, const ChartLayout& l, size_t) { return i == 20 ? int64_t(l.line_offsets[19] - 1) : kKeep; });
     }},
    {"index-zero-first", [] { return Entries([](int i, const ChartLayout&, size_t) { return i == 0 ? 0 : kKeep; }); }},
    {"index-zero-middle", [] { return Entries([](int i, const ChartLayout&, size_t) { return i == 20 ? 0 : kKeep; }); }},
    {"index-zero-last",
     [] { return Entries([](int i, const ChartLayout&, size_t) { return i == kH - 1 ? 0 : kKeep; }); }},
    {"index-negative",
     [] { return Entries([](int i, const ChartLayout&, size_t) { return i == 20 ? int64_t(-16) : kKeep; }); }},
    {"index-negative-first",
     [] { return Entries([](int i, const ChartLayout&, size_t) { return i == 0 ? int64_t(-1) : kKeep; }); }},
    {"depth-0", [] { const Damaged d = Write(); return WithByte(static_cast<size_t>(d.layout.depth_offset), 0); }},
    {"depth-8", [] { const Damaged d = Write(); return WithByte(static_cast<size_t>(d.layout.depth_offset), 8); }},
    {"depth-negative",
     [] { const Damaged d = Write(); return WithByte(static_cast<size_t>(d.layout.depth_offset), 0xF9); }},
    {"terminator", [] { const Damaged d = Write(); return WithByte(static_cast<size_t>(d.layout.header_size) + 1, 0x01); }},
    {"region3-intact", [] { return Region(0, 0, false); }},
    {"region3-short", [] { return Region(-8, 0, false); }},
    {"region3-only-offsets", [] { return Region(-2 * kH - 1, 0, false); }},
    {"region3-longer-than-file", [] { return Region(+4, 0, true); }},
    {"region3-past-end", [] { return Region(0, +4, false); }},
    {"truncated-raster", [] {
         Damaged d = Write();
         d.bytes.resize(static_cast<size_t>(d.layout.line_offsets[10]));
         return d.bytes;
     }},
};

// Opens the bytes twice, through two files and two charts, so that nothing the header-only open
// leaves in its chart can reach the full one.
void AddOpen(const std::vector<uint8_t>& bytes, CaseDigest& d) {
    HostChart header = OpenChart(bytes, 1);
    d.Line("header-only " + std::to_string(header.result));
    for (const std::string& l : header.log) d.Line("  log " + l);
    // Close is called explicitly because the destructor of HostChart silences the log, and these
    // lines would be lost.
    for (const std::string& l : header.Close()) d.Line("  closing " + l);
    HostChart c = OpenChart(bytes);
    d.Line("full " + std::to_string(c.result));
    for (const std::string& l : c.log) d.Line("  log " + l);
    // Only a chart whose Init returned 0 is drawn; for the others the result and the logged lines
    // make up the digest.
    if (c.result == 0) {
        // Three bytes a pixel, 9216 in all. The fixed filling makes pixels that the chart leaves
        // untouched give the same digest in each run.
        std::vector<unsigned char> pixels(3 * kW * kH, 0xA5);
        wxRect all(0, 0, kW, kH);
        c->GetChartBits(all, pixels.data(), 1);
        // This digest hides the parameter of the same name from here to the end of the block; the
        // file's bytes are not needed any more.
        CaseDigest bytes;
        bytes.Bytes(pixels.data(), pixels.size());
        d.Line("bits pixels " + Hex64(bytes.value()));
        AddBitmap(d, c->GetThumbnail(32, 24, 1));
        const auto ll = SmallChart().LatLonAt(kW / 2.0, kH / 2.0);
        // At 1.5 chart pixels per view pixel the 60x40 view spans 90x60 chart pixels, more than
        // the 64x48 chart, so the view also shows what is drawn beyond the chart's edges.
        const PlugIn_ViewPort vp = synthetic::ViewAt(ll.first, ll.second, NativePPM(*c) / 1.5, 60, 40);
        AddBitmap(d, &c->RenderRegionView(vp, wxRegion(0, 0, 60, 40)), wxRegion(0, 0, 60, 40));
    }
    for (const std::string& l : c.Close()) d.Line("  closing " + l);
}

TEST(Opens, DamagedFilesAndWhatTheyLog) {
    for (const OpenCase& k : kCases) {
        CaseDigest d;
        AddOpen(k.make(), d);
        Digests().Record(std::string("open/") + k.name, d);
    }
}

TEST(Opens, AFileThatDoesNotExist) {
    CaseDigest d;
    // Both opens go into one digest, header-only first; changing the order changes the stored
    // value.
    for (int flags : {1, 0}) {
        HostChart c = OpenPath("no-such-folder/no-such-chart.CAP", flags);
        d.Line("flags " + std::to_string(flags) + " result " + std::to_string(c.result) + " path \"" +
               std::string(c->GetFullPath().utf8_str()) + "\"");
        for (const std::string& l : c.log) d.Line("  log " + l);
        // OpenPath makes no temporary file, so path() is empty here and closing lines keep any
        // path they name. The path is fixed and relative, so it does not differ between machines.
        for (const std::string& l : c.Close()) d.Line("  closing " + l);
    }
    Digests().Record("open/missing-file", d);
}

}  // namespace
