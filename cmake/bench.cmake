# Benchmarks: built by default, run by tools/bench.sh (not by the tests).
#   orvik_bench        one run, one table: Orvik beside GDAL and the machine's floor
#   orvik_bench_micro  Google Benchmark cases of Orvik alone
# GDAL is only a yardstick here: without it the comparisons are skipped.
if(NOT TARGET orvik_writer)
  return()
endif()

find_package(GDAL CONFIG QUIET)
if(NOT GDAL_FOUND)
  find_package(GDAL QUIET)
endif()
if(NOT TARGET GDAL::GDAL)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ORVIK_GDAL_PC QUIET IMPORTED_TARGET gdal)
    if(ORVIK_GDAL_PC_FOUND)
      add_library(GDAL::GDAL ALIAS PkgConfig::ORVIK_GDAL_PC)
    endif()
  endif()
endif()

file(GLOB ORVIK_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
add_executable(orvik_bench ${ORVIK_BENCH_SOURCES})
target_include_directories(orvik_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(orvik_bench PRIVATE orvik_core tolvar_host orvik_writer orvik_georef ${wxWidgets_LIBRARIES})
# The folder scan runs the real loading program.
target_compile_definitions(orvik_bench PRIVATE ORVIK_PROGRAM="$<TARGET_FILE:orvik>")
add_dependencies(orvik_bench orvik)
if(TARGET GDAL::GDAL)
  message(STATUS "Benchmarks: comparing with GDAL")
  target_compile_definitions(orvik_bench PRIVATE ORVIK_HAVE_GDAL)
  target_link_libraries(orvik_bench PRIVATE GDAL::GDAL)
else()
  message(STATUS "Benchmarks: GDAL not found, its comparisons are skipped")
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(orvik_bench_micro ${CMAKE_SOURCE_DIR}/bench/micro/orvik_micro_bench.cpp
                                   ${CMAKE_SOURCE_DIR}/bench/micro/georef_micro_bench.cpp
                                   ${CMAKE_SOURCE_DIR}/bench/bench_charts.cpp)
  target_include_directories(orvik_bench_micro PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(orvik_bench_micro PRIVATE orvik_core tolvar_host orvik_writer orvik_georef
                                                  benchmark::benchmark ${wxWidgets_LIBRARIES})
endif()

# The folder of the check's benchmark (docs/benchmarks.md).
add_executable(orvik_make_check_folder ${CMAKE_SOURCE_DIR}/bench/check/make_check_folder.cpp)
target_link_libraries(orvik_make_check_folder PRIVATE orvik_writer)
