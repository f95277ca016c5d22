/*
 * Reduces an image to a small palette in two passes. The first pass counts palette indices or RGB
 * colours, Choose then turns the counts into the chart's colours and a look-up for them, and the
 * second pass only reads that look-up, so threads can share one plan while each fills its own
 * Mapping. Choose must run once, after all counting and before any mapping, because it assigns the
 * chart indices and releases the histogram. Chart indices are one more than the position in
 * m_colours, which leaves 0 for pixels without data.
 */
#include "make/colour_plan.h"

#include <algorithm>
#include <cmath>

#include <libimagequant.h>

namespace orvik_make {
namespace {

// One entry for each value of the 18-bit hash in MapColours; the shift there has to change
// together with this size.
constexpr size_t kCacheSize = 1 << 18;

// Keys stay below 2^24, so 0xFFFFFFFF can stand for "no colour" in the run checks and the cache.
uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

// The colours libimagequant chooses for a histogram.
bool Quantise(const std::vector<liq_histogram_entry>& entries, int colours, std::vector<Rgb>* out,
              std::string* error) {
    liq_attr* attr = liq_attr_create();
    if (!attr) {
        *error = "libimagequant: no memory";
        return false;
    }
    liq_set_max_colors(attr, colours);
    liq_histogram* histogram = liq_histogram_create(attr);
    liq_result* result = nullptr;
    // Stands when the histogram could not be created, so that case is reported as out of memory.
    liq_error status = LIQ_OUT_OF_MEMORY;
    if (histogram) {
        status = LIQ_OK;
        // In chunks: the call takes an int count.
        for (size_t i = 0; i < entries.size() && status == LIQ_OK; i += 1 << 20) {
            const size_t n = std::min(entries.size() - i, size_t{1} << 20);
            status = liq_histogram_add_colors(histogram, attr, entries.data() + i, static_cast<int>(n), 0);
        }
        if (status == LIQ_OK) status = liq_histogram_quantize(histogram, attr, &result);
    }
    if (status == LIQ_OK && result) {
        // The palette belongs to the result, so its colours are copied out before the result is
        // destroyed.
        const liq_palette* palette = liq_get_palette(result);
        for (unsigned i = 0; i < palette->count; i++)
            out->push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    } else {
        *error = "libimagequant: error " + std::to_string(static_cast<int>(status));
    }
    if (result) liq_result_destroy(result);
    if (histogram) liq_histogram_destroy(histogram);
    liq_attr_destroy(attr);
    return status == LIQ_OK && !out->empty();
}

}  // namespace

ColourPlan::ColourPlan(int max_colours, std::vector<Rgb> palette)
    : m_max_colours(max_colours), m_palette(std::move(palette)) {}

ColourPlan::~ColourPlan() = default;

void ColourPlan::CountIndices(const uint8_t* indices, const uint8_t* valid, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (valid[i]) m_index_counts[indices[i]]++;
}

// The top six bits of each channel pick the bin and the low two are summed, so the bin's mean can
// be rebuilt later. For 0xFF8001 the parts are 63, 32 and 0, which gives bin 63 * 4096 + 32 * 64 =
// 260096, and the sums grow by 3, 0 and 1.
void ColourPlan::AddToBin(uint32_t key) {
    const uint32_t r = key >> 16, g = (key >> 8) & 0xFF, b = key & 0xFF;
    Bin& bin = m_histogram[(r >> 2) << 12 | (g >> 2) << 6 | (b >> 2)];
    bin.count++;
    bin.r += r & 3;
    bin.g += g & 3;
    bin.b += b & 3;
}

void ColourPlan::CountColours(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* valid,
                              size_t n) {
    // Runs of one colour skip the hash look-up. The memory of the last colour lasts for one call,
    // which costs at most one extra look-up per call.
    uint32_t last = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        if (!valid[i]) continue;
        const uint32_t key = Key(r[i], g[i], b[i]);
        if (!m_exact_overflow) {
            // The 0 is a placeholder; Choose replaces it with the chart index once the set of
            // colours is complete.
            if (key != last && m_exact.emplace(key, 0).second &&
                m_exact.size() > static_cast<size_t>(m_max_colours)) {
                // Too many for an exact palette: count every colour from
                // here on, and those seen so far once each (the earlier
                // pixels of a colour are a rounding of its weight).
                m_exact_overflow = true;
                m_histogram.assign(size_t{1} << 18, Bin{});
                for (const auto& e : m_exact) AddToBin(e.first);
                m_exact.clear();
            }
            last = key;
        }
        if (m_exact_overflow) AddToBin(key);
    }
}

// Takes the first case that fits: the image's own table, the exact set, or the quantiser. It also
// returns false when no pixel was valid, and then leaves *error as it was.
bool ColourPlan::Choose(std::string* error) {
    m_colours.clear();
    if (!m_palette.empty()) {
        std::vector<int> used;
        for (int i = 0; i < 256; i++)
            if (m_index_counts[i] > 0) used.push_back(i);
        if (static_cast<int>(used.size()) <= m_max_colours) {
            m_kind = Kind::kPaletteKept;
            for (int i : used) {
                // Used entries are renumbered without gaps in table order: entries 3, 7 and 12
                // become 1, 2 and 3. An index beyond the table counts as black.
                m_index_map[i] = static_cast<uint8_t>(m_colours.size() + 1);
                m_colours.push_back(i < static_cast<int>(m_palette.size()) ? m_palette[i] : Rgb{});
            }
            return !m_colours.empty();
        }
        // More entries in use than asked for: reduce the table's colours,
        // weighted by how often each is used.
        std::vector<liq_histogram_entry> entries;
        for (int i : used) {
            const Rgb c = i < static_cast<int>(m_palette.size()) ? m_palette[i] : Rgb{};
            // Counts are 64-bit but the library's weight is an unsigned int, hence the cap.
            entries.push_back({{c.r, c.g, c.b, 255}, static_cast<unsigned>(std::min<uint64_t>(m_index_counts[i], 1u << 30))});
        }
        if (!Quantise(entries, m_max_colours, &m_colours, error)) return false;
        m_kind = Kind::kQuantised;
        // Nearest searches m_labs, so it has to be filled, in the order of m_colours, before the
        // entries are mapped below.
        for (const Rgb& c : m_colours) m_labs.push_back(ToLab(c));
        for (int i : used) {
            float de = 0;
            m_index_map[i] = Nearest(i < static_cast<int>(m_palette.size()) ? m_palette[i] : Rgb{}, &de);
        }
        return true;
    }
    if (!m_exact_overflow) {
        // Few colours: all of them, in the order of their values.
        std::vector<uint32_t> keys;
        for (const auto& e : m_exact) keys.push_back(e.first);
        // The hash map's order is unspecified; sorting makes the palette depend on the colours
        // alone.
        std::sort(keys.begin(), keys.end());
        m_kind = Kind::kExact;
        for (uint32_t k : keys) {
            m_exact[k] = static_cast<uint8_t>(m_colours.size() + 1);
            m_colours.push_back({static_cast<uint8_t>(k >> 16), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k)});
        }
        return !m_colours.empty();
    }
    std::vector<liq_histogram_entry> entries;
    for (uint32_t k = 0; k < m_histogram.size(); k++) {
        const Bin& bin = m_histogram[k];
        if (!bin.count) continue;
        // The bin's mean colour: its high bits and the mean of the low ones.
        auto mean = [&](uint32_t high, uint32_t low_sum) {
            // Reds 201 and 203 share high part 50 with low bits 1 and 3: 50 * 4 + round(4 / 2) =
            // 202.
            return static_cast<unsigned char>(
                std::min<double>(255, high * 4 + std::round(static_cast<double>(low_sum) / bin.count)));
        };
        entries.push_back({{mean(k >> 12, bin.r), mean((k >> 6) & 63, bin.g), mean(k & 63, bin.b), 255},
                           std::min<unsigned>(bin.count, 1u << 30)});
    }
    // Swapping with an empty vector gives the memory back before the quantiser allocates its own;
    // clear() would keep the capacity.
    std::vector<Bin>().swap(m_histogram);
    if (!Quantise(entries, m_max_colours, &m_colours, error)) return false;
    m_kind = Kind::kQuantised;
    for (const Rgb& c : m_colours) m_labs.push_back(ToLab(c));
    return true;
}

// The largest index equals the number of colours, so d bits hold 2^d - 1 of them: 3 colours need 2
// bits, 4 need 3.
int ColourPlan::depth() const {
    int d = 1;
    while ((1 << d) - 1 < static_cast<int>(m_colours.size())) d++;
    return d;
}

// Compares squared distances and takes one root at the end. On a tie the earlier colour wins.
// Needs m_labs, which Choose fills only when it quantises.
uint8_t ColourPlan::Nearest(Rgb c, float* delta_e) const {
    const Lab lab = ToLab(c);
    double best = 1e300;
    size_t at = 0;
    for (size_t i = 0; i < m_labs.size(); i++) {
        const double d = (lab.l - m_labs[i].l) * (lab.l - m_labs[i].l) + (lab.a - m_labs[i].a) * (lab.a - m_labs[i].a) +
                         (lab.b - m_labs[i].b) * (lab.b - m_labs[i].b);
        if (d < best) {
            best = d;
            at = i;
        }
    }
    *delta_e = static_cast<float>(std::sqrt(best));
    return static_cast<uint8_t>(at + 1);
}

void ColourPlan::MapIndices(const uint8_t* indices, const uint8_t* valid, uint8_t* out, size_t n) const {
    for (size_t i = 0; i < n; i++) out[i] = valid[i] ? m_index_map[indices[i]] : 0;
}

// Sums and pixel counts are added separately, so the combined mean is weighted by pixels. The
// cache is not merged.
void ColourPlan::Mapping::Add(const Mapping& other) {
    m_delta_e_sum += other.m_delta_e_sum;
    m_delta_e_max = std::max(m_delta_e_max, other.m_delta_e_max);
    m_pixels += other.m_pixels;
}

void ColourPlan::MapColours(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* valid, uint8_t* out,
                            size_t n, Mapping* m) const {
    // Exact colours have no difference to measure, so the mapping's cache and sums stay untouched.
    if (m_kind == Kind::kExact) {
        uint32_t last = 0xFFFFFFFFu;
        uint8_t last_index = 0;
        for (size_t i = 0; i < n; i++) {
            if (!valid[i]) {
                out[i] = 0;
                continue;
            }
            const uint32_t key = Key(r[i], g[i], b[i]);
            if (key != last) {
                const auto it = m_exact.find(key);
                // Both passes read the same pixels, so every colour is
                // there; index 1 only guards the look-up.
                last_index = it != m_exact.end() ? it->second : 1;
                last = key;
            }
            out[i] = last_index;
        }
        return;
    }
    if (m->m_cache.empty()) m->m_cache.assign(kCacheSize, Mapping::CacheEntry{});
    double sum = 0;
    float most = 0;
    uint64_t pixels = 0;
    for (size_t i = 0; i < n; i++) {
        if (!valid[i]) {
            out[i] = 0;
            continue;
        }
        const uint32_t key = Key(r[i], g[i], b[i]);
        // A direct-mapped cache: the top 18 bits of the product pick the slot. The full key is
        // compared, so colours sharing a slot replace each other and cost a new search, never a
        // wrong index.
        Mapping::CacheEntry& e = m->m_cache[(key * 2654435761u) >> (32 - 18)];
        if (e.key != key) {
            e.key = key;
            e.index = Nearest({r[i], g[i], b[i]}, &e.delta_e);
        }
        out[i] = e.index;
        // The difference is cached with the index, so repeated pixels weigh in the mean without
        // another search.
        sum += e.delta_e;
        most = std::max(most, e.delta_e);
        pixels++;
    }
    m->m_delta_e_sum += sum;
    m->m_delta_e_max = std::max(m->m_delta_e_max, static_cast<double>(most));
    m->m_pixels += pixels;
}

}  // namespace orvik_make
