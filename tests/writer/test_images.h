// Images like a chart's: long stretches of sea and land, short runs of
// detail, and now and then a run far longer than the length bits hold.
#ifndef ORVIK_TESTS_WRITER_TEST_IMAGES_H
#define ORVIK_TESTS_WRITER_TEST_IMAGES_H

#include <cstdint>
#include <random>
#include <vector>

#include "writer/chart_writer.h"

namespace test_images {

inline std::vector<uint8_t> RealisticRow(std::mt19937& rng, int width,
                                         int depth) {
  std::uniform_int_distribution<int> colour(0, (1 << depth) - 1);
  std::geometric_distribution<int> short_run(0.4);
  std::uniform_int_distribution<int> long_run(100, 5000);
  std::uniform_int_distribution<int> kind(0, 9);
  std::vector<uint8_t> row;
  while (static_cast<int>(row.size()) < width) {
    const int count = kind(rng) == 0 ? long_run(rng) : 1 + short_run(rng);
    row.insert(row.end(), count, static_cast<uint8_t>(colour(rng)));
  }
  row.resize(width);
  return row;
}

inline orvik::writer::ChartImage RealisticImage(std::mt19937& rng, int width,
                                                int height, int depth) {
  orvik::writer::ChartImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    const std::vector<uint8_t> row = RealisticRow(rng, width, depth);
    image.indices.insert(image.indices.end(), row.begin(), row.end());
  }
  return image;
}

}  // namespace test_images

#endif  // ORVIK_TESTS_WRITER_TEST_IMAGES_H
