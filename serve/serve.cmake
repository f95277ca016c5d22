# orvik_serve: the chart server behind `orvik serve`, a library of its own:
# routing and validation, the chart catalogue and its fully open charts,
# the tile cache, the tile workers, the drawing adapter over export/, the
# page and its assets. No wx and no plug-in: the command hands it the
# charts. The command's module links it with the HTTP transport, so that
# libmicrohttpd is loaded only when orvik serves.
pkg_check_modules(ORVIK_MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
find_package(nlohmann_json 3 REQUIRED)

set(ORVIK_PAGE_FILES ${CMAKE_SOURCE_DIR}/serve/page/index.html ${CMAKE_SOURCE_DIR}/serve/page/map.js
                     ${CMAKE_SOURCE_DIR}/serve/page/map.css)
set(ORVIK_PAGE_SOURCE ${CMAKE_BINARY_DIR}/generated/serve/page_files.cpp)
add_custom_command(
  OUTPUT ${ORVIK_PAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/serve
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${CMAKE_SOURCE_DIR}/serve/page -DOUTPUT=${ORVIK_PAGE_SOURCE}
          -P ${CMAKE_SOURCE_DIR}/serve/embed_page.cmake
  DEPENDS ${ORVIK_PAGE_FILES} ${CMAKE_SOURCE_DIR}/serve/embed_page.cmake
  VERBATIM)

file(GLOB ORVIK_SERVE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/serve/*.cpp)
list(REMOVE_ITEM ORVIK_SERVE_SOURCES ${CMAKE_SOURCE_DIR}/serve/http_server_mhd.cpp)
add_library(orvik_serve STATIC ${ORVIK_SERVE_SOURCES} ${ORVIK_PAGE_SOURCE})
target_include_directories(orvik_serve PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orvik_serve PUBLIC orvik_export Threads::Threads
                      PRIVATE nlohmann_json::nlohmann_json)

# The transport over libmicrohttpd, linked into the command's module
# (commands/orvik_serve.so, cmake/programs.cmake) and the tests.
add_library(orvik_http STATIC ${CMAKE_SOURCE_DIR}/serve/http_server_mhd.cpp)
target_include_directories(orvik_http PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orvik_http PUBLIC PkgConfig::ORVIK_MHD Threads::Threads)

# The server timed beside orvik tiles and a pre-drawn MBTiles file (run by
# hand: bench/serve/serve_bench.py, not by the tests).
if(TARGET orvik_writer AND EXISTS ${CMAKE_SOURCE_DIR}/bench/bench_charts.cpp)
  add_executable(orvik_bench_chart ${CMAKE_SOURCE_DIR}/bench/serve/bench_chart_path.cpp
                                   ${CMAKE_SOURCE_DIR}/bench/bench_charts.cpp)
  target_include_directories(orvik_bench_chart PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvik_bench_chart PRIVATE orvik_writer)
endif()
