// The chart's colours, from a first pass over the image, and the mapping of
// pixels to chart palette indices in the second. Index 0 is left for pixels
// without data (outside the coverage); the colours take 1..n.
//
// - A paletted image whose used entries are at most the colours asked for
//   keeps them exactly (entries the image never uses are left out).
// - An image of at most that many distinct colours keeps them exactly.
// - Otherwise the colours are chosen by libimagequant from the histogram of
//   every valid pixel, and each pixel takes the nearest of them in CIE
//   L*a*b*, without dithering: line work stays a clean run of one colour,
//   and the runs stay long. The histogram holds 2^18 bins (6 bits a
//   channel) with the mean colour of each, so that its memory does not grow
//   with the image. The mean and largest CIE 1976 difference are measured
//   over every valid pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/colour_lab.h"

namespace orvik_make {

class ColourPlan {
public:
    enum class Kind { kPaletteKept, kExact, kQuantised };

    // palette: the colour table of a paletted image, else empty.
    ColourPlan(int max_colours, std::vector<Rgb> palette);
    ~ColourPlan();

    // Pass 1. valid[i] != 0 for pixels with data.
    void CountIndices(const uint8_t* indices, const uint8_t* valid, size_t n);
    void CountColours(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* valid, size_t n);
    // Chooses the colours; false with *error when the quantiser failed.
    bool Choose(std::string* error);

    Kind kind() const { return m_kind; }
    const std::vector<Rgb>& colours() const { return m_colours; }
    // Colour bit depth: indices 1..n and 0 fit it.
    int depth() const;

    // Pass 2, on as many threads as there are mappings: each thread maps
    // through a mapping of its own (its cache of nearest colours and its
    // sums of the colour difference).
    class Mapping {
    public:
        void Add(const Mapping& other);
        double mean_delta_e() const { return m_pixels ? m_delta_e_sum / m_pixels : 0; }
        double max_delta_e() const { return m_delta_e_max; }

    private:
        friend class ColourPlan;
        struct CacheEntry {
            uint32_t key = 0xFFFFFFFFu;  // colour, or none
            uint8_t index = 0;
            float delta_e = 0;
        };
        std::vector<CacheEntry> m_cache;
        double m_delta_e_sum = 0, m_delta_e_max = 0;
        uint64_t m_pixels = 0;
    };

    // Chart indices, 0 where there is no data.
    void MapIndices(const uint8_t* indices, const uint8_t* valid, uint8_t* out, size_t n) const;
    void MapColours(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* valid, uint8_t* out,
                    size_t n, Mapping* mapping) const;

private:
    uint8_t Nearest(Rgb c, float* delta_e) const;
    void AddToBin(uint32_t key);

    int m_max_colours;
    std::vector<Rgb> m_palette;
    Kind m_kind = Kind::kExact;
    std::vector<Rgb> m_colours;
    std::vector<Lab> m_labs;
    uint64_t m_index_counts[256] = {};
    uint8_t m_index_map[256] = {};
    std::unordered_map<uint32_t, uint8_t> m_exact;  // colour -> chart index
    bool m_exact_overflow = false;
    // Once the exact set overflows: 2^18 bins of 6 bits a channel, each
    // with its count and the sums of its colours, so that what goes to the
    // quantiser is at most 2^18 mean colours whatever the image.
    struct Bin {
        uint32_t count = 0;
        uint32_t r = 0, g = 0, b = 0;  // sums within the bin, low bits only
    };
    std::vector<Bin> m_histogram;
};

}  // namespace orvik_make
