# The chart maker (orvik make): GDAL reads and warps the image, PROJ measures
# on the ground, libimagequant chooses the colours. Built as a module that
# the loading program opens only when `orvik make` runs, so that no other
# command loads these libraries; the static library orvik_maker holds the
# same objects for the tests.
pkg_check_modules(ORVIK_GDAL REQUIRED IMPORTED_TARGET gdal)
pkg_check_modules(ORVIK_PROJ REQUIRED IMPORTED_TARGET proj)
pkg_check_modules(ORVIK_IMAGEQUANT REQUIRED IMPORTED_TARGET imagequant)

file(GLOB ORVIK_MAKER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/make/*.cpp)
add_library(orvik_maker_objects OBJECT ${ORVIK_MAKER_SOURCES})
target_include_directories(orvik_maker_objects PUBLIC ${CMAKE_SOURCE_DIR})
# The export's chart plane and affine fit are shared; of orvik_export only
# those objects are taken, and --as-needed keeps its file libraries out.
target_link_libraries(orvik_maker_objects PUBLIC orvik_writer orvik_export orvik_georef PkgConfig::ORVIK_GDAL
                      PkgConfig::ORVIK_PROJ PkgConfig::ORVIK_IMAGEQUANT)
# Only the entry point is exported from the module.
set_target_properties(orvik_maker_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(orvik_maker STATIC $<TARGET_OBJECTS:orvik_maker_objects>)
target_link_libraries(orvik_maker PUBLIC orvik_maker_objects)

add_library(orvik_make MODULE $<TARGET_OBJECTS:orvik_maker_objects>)
target_link_libraries(orvik_make PRIVATE orvik_maker_objects -Wl,--exclude-libs,ALL -Wl,--no-undefined
                      -Wl,--as-needed)

# orvik make timed on large R,G,B GeoTIFFs, the encoding alone beside the
# floor (run by hand, not by the tests): orvik_make_bench [--runs N]
# [--sizes WxH,...] [--folder DIR].
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/make/make_bench.cpp)
  add_executable(orvik_make_bench ${CMAKE_SOURCE_DIR}/bench/make/make_bench.cpp)
  target_link_libraries(orvik_make_bench PRIVATE orvik_maker)
  target_compile_definitions(orvik_make_bench PRIVATE ORVIK_PROGRAM="$<TARGET_FILE:orvik>")
  add_dependencies(orvik_make_bench orvik)
endif()
