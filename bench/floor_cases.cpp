/*
 * Gives lower bounds for the chart cases by doing only the memory or file work they can't avoid.
 * The three memory cases allocate and fill their buffers first, then hand a small body to
 * MedianMs, so setting up isn't part of the body. The scan times one pass over its files itself.
 * Each result goes to KeepAlive so that the work counts as used.
 */
#include "bench/floor_cases.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Indices in runs of varying length, as chart lines have.
std::vector<uint8_t> Indices(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t state = 12345;
    size_t i = 0;
    while (i < n) {
        // The fixed seed gives the same indices on every call. Run length (1 to 64) and value (1
        // to 13) come from higher bits, because the lowest bits of such a generator repeat
        // quickly.
        state = state * 1664525u + 1013904223u;
        const size_t run = 1 + ((state >> 8) & 63);
        const uint8_t value = static_cast<uint8_t>(1 + ((state >> 20) % 13));
        for (size_t k = 0; k < run && i < n; k++) v[i++] = value;
    }
    return v;
}

}  // namespace

double FloorMemsetMs(size_t bytes, const Repetitions& reps) {
    std::vector<uint8_t> out(bytes, 1);
    int value = 0;
    return MedianMs(reps, [&] {
        // The fill byte changes from run to run and wraps after 255.
        std::memset(out.data(), value++ & 0xff, bytes);
        KeepAlive(out.data());
    });
}

double FloorMemcpyMs(size_t bytes, const Repetitions& reps) {
    std::vector<uint8_t> in(bytes, 7), out(bytes, 1);
    return MedianMs(reps, [&] {
        std::memcpy(out.data(), in.data(), bytes);
        KeepAlive(out.data());
    });
}

double FloorLookupMs(size_t pixels, const Repetitions& reps) {
    const std::vector<uint8_t> in = Indices(pixels);
    std::vector<uint8_t> out(3 * pixels, 1);
    uint8_t table[256][3];
    for (int i = 0; i < 256; i++) {
        table[i][0] = static_cast<uint8_t>(i);
        table[i][1] = static_cast<uint8_t>(255 - i);
        table[i][2] = static_cast<uint8_t>(i * 7);
    }
    return MedianMs(reps, [&] {
        uint8_t* o = out.data();
        for (size_t i = 0; i < pixels; i++, o += 3) {
            const uint8_t* c = table[in[i]];
            o[0] = c[0];
            o[1] = c[1];
            o[2] = c[2];
        }
        KeepAlive(out.data());
    });
}

double FloorScanSeconds(const std::vector<std::string>& files) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> buffer(4096);
    size_t total = 0;
    for (const std::string& path : files) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (;;) {
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got <= 0) break;
            total += static_cast<size_t>(got);
            // Only the bytes just read are searched, since the rest of the buffer may hold an
            // earlier block or file.
            if (std::memchr(buffer.data(), 0x1A, static_cast<size_t>(got))) break;
        }
        close(fd);
    }
    KeepAlive(&total);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
