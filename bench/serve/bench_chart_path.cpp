// Prints the path of the benchmark chart of a size, writing it first when
// it is not there yet (bench/serve/serve_bench.py serves it).
//   orvik_bench_chart [WxH]
#include <cstdio>

#include "bench/bench_charts.h"

int main(int argc, char** argv) {
    int width = 10000, height = 8000;
    if (argc > 2 || (argc == 2 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2)) {
        std::fprintf(stderr, "usage: orvik_bench_chart [WxH]\n");
        return 2;
    }
    const std::string path = BenchChart(width, height, BenchIndex::kTrailing);
    if (path.empty()) return 1;
    std::printf("%s\n", path.c_str());
    return 0;
}
