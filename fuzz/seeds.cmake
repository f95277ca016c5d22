# The seed corpus writer of the fuzz targets, a plain program in every build.
add_executable(orvik_fuzz_seeds ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.cpp)
target_link_libraries(orvik_fuzz_seeds PRIVATE orvik_writer orvik_georef)
