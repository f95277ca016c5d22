# orvik_check: the chart check behind `orvik check`, a library of its own
# that reads a chart through the parts the plug-in is made of (the header
# parser, the raster and line index, the georeference), linked into it:
# the program loads the plug-in itself, which exports nothing to link.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_library(ORVIK_GEOGRAPHIC_LIBRARY NAMES GeographicLib Geographic REQUIRED)
find_path(ORVIK_GEOGRAPHIC_INCLUDE GeographicLib/Geodesic.hpp REQUIRED)

file(GLOB ORVIK_CHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/check/*.cpp)
# The parts the check reads through: the header library, the raster part
# and the chart's georeference (orvik_parts).
add_library(orvik_check STATIC ${ORVIK_CHECK_SOURCES})
target_include_directories(orvik_check PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/host)
target_include_directories(orvik_check PRIVATE ${ORVIK_GEOGRAPHIC_INCLUDE})
target_link_libraries(orvik_check PUBLIC orvik_parts orvik_header orvik_georef orvik_toolkit fmt::fmt ${wxWidgets_LIBRARIES} Threads::Threads
                      PRIVATE nlohmann_json::nlohmann_json ${ORVIK_GEOGRAPHIC_LIBRARY})
