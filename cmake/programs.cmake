# The programs. orvik itself reads the command line and loads, on use, the
# module that holds the command, so that each command loads only the
# libraries it needs:
#   commands/orvik_charts.so   info, locate, render, thumb, bits, plugin
#   commands/orvik_exports.so  export, tiles (GeoTIFF, SQLite)
#   commands/orvik_check.so    check (the chart check's parts)
#   commands/orvik_make.so     make (which opens the maker, liborvik_make.so, itself)
#   commands/orvik_serve.so    serve (the chart server, libmicrohttpd)
#   commands/orvik_viewer.so   view
# A module exports one entry point a command (ORVIK_COMMAND) and nothing
# else; what it links stays its own.

add_library(orvik_toolkit_charts STATIC ${ORVIK_TOOLKIT_CHART_SOURCES})
target_include_directories(orvik_toolkit_charts PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/host)
target_link_libraries(orvik_toolkit_charts PUBLIC orvik_toolkit orvik_header tolvar_host ${wxWidgets_LIBRARIES} ${CMAKE_DL_LIBS})
target_compile_definitions(orvik_toolkit_charts PRIVATE ORVIK_PLUGIN_DIR="$<TARGET_FILE_DIR:orvik_pi>")

# The viewer's parts, apart from its entry point, so that tests link them.
file(GLOB ORVIK_VIEWER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/viewer/*.cpp)
list(REMOVE_ITEM ORVIK_VIEWER_SOURCES ${CMAKE_SOURCE_DIR}/viewer/view_command.cpp)
add_library(orvik_viewer_parts STATIC ${ORVIK_VIEWER_SOURCES})
# The measure on the ellipsoid (GeographicLib, as the chart check uses it);
# GTK's own calls are found at run time in the library wxWidgets loaded.
find_library(ORVIK_VIEWER_GEOGRAPHIC_LIBRARY NAMES GeographicLib Geographic REQUIRED)
find_path(ORVIK_VIEWER_GEOGRAPHIC_INCLUDE GeographicLib/Geodesic.hpp REQUIRED)
target_include_directories(orvik_viewer_parts PRIVATE ${ORVIK_VIEWER_GEOGRAPHIC_INCLUDE})
target_link_libraries(orvik_viewer_parts PUBLIC orvik_toolkit_charts ${ORVIK_VIEWER_GEOGRAPHIC_LIBRARY} ${CMAKE_DL_LIBS})

# orvik_command_module(NAME SOURCES...): the target orvik_module_NAME,
# the file commands/orvik_NAME.so.
function(orvik_command_module name)
  add_library(orvik_module_${name} MODULE ${ARGN})
  set_target_properties(orvik_module_${name} PROPERTIES PREFIX "" OUTPUT_NAME orvik_${name}
                        LIBRARY_OUTPUT_DIRECTORY ${ORVIK_COMMAND_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        INSTALL_RPATH "$ORIGIN/../host")
  # Only the entry points leave the module, not what the static libraries
  # bring.
  target_link_options(orvik_module_${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  install(TARGETS orvik_module_${name} LIBRARY DESTINATION lib/orvik/commands)
  add_dependencies(orvik orvik_module_${name})
endfunction()

set(ORVIK_COMMAND_DIR ${CMAKE_BINARY_DIR}/commands)
add_executable(orvik ${CMAKE_SOURCE_DIR}/loader/main.cpp ${CMAKE_SOURCE_DIR}/loader/command_table.cpp)
target_link_libraries(orvik PRIVATE orvik_toolkit ${CMAKE_DL_LIBS})
target_compile_definitions(orvik PRIVATE ORVIK_VERSION="${PROJECT_VERSION}" ORVIK_COMMAND_DIR="${ORVIK_COMMAND_DIR}")
add_dependencies(orvik orvik_pi)

orvik_command_module(charts ${CMAKE_SOURCE_DIR}/loader/info_command.cpp ${CMAKE_SOURCE_DIR}/loader/locate_command.cpp
                     ${CMAKE_SOURCE_DIR}/loader/render_commands.cpp ${CMAKE_SOURCE_DIR}/loader/plugin_command.cpp)
target_link_libraries(orvik_module_charts PRIVATE orvik_toolkit_charts)
# The commands a fuzz target runs in its own process (fuzz/command_fuzzer.cpp).
set(ORVIK_COMMAND_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/loader/info_command.cpp ${CMAKE_SOURCE_DIR}/loader/export_command.cpp
    ${CMAKE_SOURCE_DIR}/loader/export_georef.cpp ${CMAKE_SOURCE_DIR}/loader/tiles_command.cpp
    ${CMAKE_SOURCE_DIR}/loader/command_table.cpp)
orvik_command_module(exports ${CMAKE_SOURCE_DIR}/loader/export_command.cpp
                     ${CMAKE_SOURCE_DIR}/loader/export_georef.cpp ${CMAKE_SOURCE_DIR}/loader/tiles_command.cpp)
target_link_libraries(orvik_module_exports PRIVATE orvik_toolkit_charts orvik_export)
orvik_command_module(check ${CMAKE_SOURCE_DIR}/loader/check_command.cpp)
target_link_libraries(orvik_module_check PRIVATE orvik_check orvik_toolkit_charts)
orvik_command_module(make ${CMAKE_SOURCE_DIR}/loader/make_command.cpp ${CMAKE_SOURCE_DIR}/loader/make_options.cpp)
target_link_libraries(orvik_module_make PRIVATE orvik_toolkit_charts)
add_dependencies(orvik_module_make orvik_make)
orvik_command_module(serve ${CMAKE_SOURCE_DIR}/loader/serve_command.cpp ${CMAKE_SOURCE_DIR}/loader/serve_charts.cpp)
target_link_libraries(orvik_module_serve PRIVATE orvik_toolkit_charts orvik_serve orvik_http)
orvik_command_module(viewer ${CMAKE_SOURCE_DIR}/viewer/view_command.cpp)
target_link_libraries(orvik_module_viewer PRIVATE orvik_viewer_parts)
