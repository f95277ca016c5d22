# orvik_check: the chart check behind `orvik check`, a library of its own
# that reads a chart through the parts the plug-in is made of (the header
# parser, the raster and line index, the georeference), compiled into it:
# the program loads the plug-in itself, which exports nothing to link.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_library(ORVIK_GEOGRAPHIC_LIBRARY NAMES GeographicLib Geographic REQUIRED)
find_path(ORVIK_GEOGRAPHIC_INCLUDE GeographicLib/Geodesic.hpp REQUIRED)

file(GLOB ORVIK_CHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/check/*.cpp)
# The parts the check reads through: the header code without the chart
# object, the whole raster part, the chart's georeference and the messages.
set(ORVIK_CHECK_PART_SOURCES
  ${CMAKE_SOURCE_DIR}/chart/header_parser.cpp
  ${CMAKE_SOURCE_DIR}/chart/header_stream.cpp
  ${CMAKE_SOURCE_DIR}/chart/number_scan.cpp
  ${CMAKE_SOURCE_DIR}/messages/chart_log.cpp
  ${CMAKE_SOURCE_DIR}/messages/translate.cpp)
file(GLOB ORVIK_CHECK_RASTER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/raster/*.cpp)
file(GLOB ORVIK_CHECK_GEOREF_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/georef/chart_*.cpp)
add_library(orvik_check STATIC ${ORVIK_CHECK_SOURCES} ${ORVIK_CHECK_PART_SOURCES}
                               ${ORVIK_CHECK_RASTER_SOURCES} ${ORVIK_CHECK_GEOREF_SOURCES})
target_include_directories(orvik_check PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/host)
target_include_directories(orvik_check PRIVATE ${ORVIK_GEOGRAPHIC_INCLUDE})
target_link_libraries(orvik_check PUBLIC orvik_georef orvik_toolkit fmt::fmt ${wxWidgets_LIBRARIES} Threads::Threads
                      PRIVATE nlohmann_json::nlohmann_json ${ORVIK_GEOGRAPHIC_LIBRARY})
