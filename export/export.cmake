# orvik_export: GeoTIFF (libgeotiff, libtiff; cloud optimized with libdeflate), MBTiles (SQLite), PNG and
# WebP tile encoding, the chart plane and the tile arithmetic. No GDAL.
pkg_check_modules(ORVIK_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(ORVIK_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ORVIK_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ORVIK_WEBP REQUIRED IMPORTED_TARGET libwebp)
# The cloud optimized GeoTIFF compresses its tiles on the worker threads,
# one libdeflate compressor a thread.
pkg_check_modules(ORVIK_DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_library(ORVIK_GEOTIFF_LIBRARY NAMES geotiff REQUIRED)
find_path(ORVIK_GEOTIFF_INCLUDE geotiff/geotiff.h REQUIRED)

file(GLOB ORVIK_EXPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/export/*.cpp)
add_library(orvik_export STATIC ${ORVIK_EXPORT_SOURCES})
target_include_directories(orvik_export PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(orvik_export PRIVATE ${ORVIK_GEOTIFF_INCLUDE})
target_link_libraries(orvik_export PUBLIC orvik_georef orvik_toolkit
                      PRIVATE ${ORVIK_GEOTIFF_LIBRARY} PkgConfig::ORVIK_TIFF PkgConfig::ORVIK_SQLITE
                              PkgConfig::ORVIK_PNG PkgConfig::ORVIK_WEBP PkgConfig::ORVIK_DEFLATE)

# The export commands timed on the benchmark charts (run by hand, not by the
# tests): orvik_export_bench [--runs N] [--size WxH].
if(TARGET orvik_writer AND EXISTS ${CMAKE_SOURCE_DIR}/bench/bench_charts.cpp)
  add_executable(orvik_export_bench ${CMAKE_SOURCE_DIR}/bench/export/export_bench.cpp
                                    ${CMAKE_SOURCE_DIR}/bench/bench_charts.cpp)
  target_include_directories(orvik_export_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvik_export_bench PRIVATE orvik_writer)
  target_compile_definitions(orvik_export_bench PRIVATE ORVIK_PROGRAM="$<TARGET_FILE:orvik>")
  add_dependencies(orvik_export_bench orvik)
endif()
