// Writes the folder of the check's benchmark: N writer-made charts of a mix
// of sizes (256 x 192 to 2048 x 1536), each a sample chart of its own seed.
//   orvik_make_check_folder DIR [N]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "writer/chart_writer.h"
#include "writer/sample_chart.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvik_make_check_folder DIR [N]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000;
    // Most charts small, some large, as a folder of harbour plans and
    // coastal charts would be.
    const int sizes[][2] = {{256, 192}, {512, 384}, {512, 384}, {800, 600}, {800, 600}, {1024, 768}, {2048, 1536}};
    for (int i = 0; i < n; i++) {
        orvik::writer::SampleChartOptions o;
        o.width = sizes[i % 7][0];
        o.height = sizes[i % 7][1];
        o.seed = static_cast<uint32_t>(i + 1);
        o.centre_lat = 50.0 + (i % 20);
        o.centre_lon = -20.0 + (i % 40);
        const orvik::writer::SampleChart chart = orvik::writer::MakeSampleChart(o);
        char name[64];
        std::snprintf(name, sizeof name, "/chart%04d.CAP", i);
        std::string error;
        if (!orvik::writer::WriteChart(dir + name, chart.description, chart.image, orvik::writer::WriteOptions(),
                                       &error)) {
            std::fprintf(stderr, "orvik_make_check_folder: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
