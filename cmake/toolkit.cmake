# toolkit/: what the commands and the viewer share, in two link units by
# what they need:
#   orvik_toolkit         the command line, texts (catalogue, libfmt), one
#                         way to fail, JSON (nlohmann) and CSV, the progress
#                         line, the worker threads, geodesy, output files,
#                         file names, positions, the language: wxWidgets
#                         base only, so that the dispatcher starts fast
#   orvik_toolkit_charts  the plug-in's side: loading it, opening charts,
#                         reports, views, the georeference for the export
#                         commands (cmake/programs.cmake, after the host)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# wxWidgets' base library alone (the core one brings the GUI toolkit).
execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --libs base OUTPUT_VARIABLE ORVIK_WX_BASE_LIBRARIES
                OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(ORVIK_WX_BASE_LIBRARIES)

set(ORVIK_TOOLKIT_CHART_NAMES chart_inputs chart_locator chart_open chart_positions chart_report chart_rows command_context image_output
    log_capture plugin_loader sample_chart_path view_options)
set(ORVIK_TOOLKIT_SOURCES)
set(ORVIK_TOOLKIT_CHART_SOURCES)
file(GLOB ORVIK_TOOLKIT_ALL CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/toolkit/*.cpp)
foreach(source ${ORVIK_TOOLKIT_ALL})
  get_filename_component(name ${source} NAME_WE)
  if(name IN_LIST ORVIK_TOOLKIT_CHART_NAMES)
    list(APPEND ORVIK_TOOLKIT_CHART_SOURCES ${source})
  else()
    list(APPEND ORVIK_TOOLKIT_SOURCES ${source})
  endif()
endforeach()

add_library(orvik_toolkit STATIC ${ORVIK_TOOLKIT_SOURCES})
target_include_directories(orvik_toolkit PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orvik_toolkit PUBLIC orvik_shared_parts fmt::fmt nlohmann_json::nlohmann_json
                      ${ORVIK_WX_BASE_LIBRARIES})
