# The fuzz targets built with an ordinary main that replays files, in every
# build; the tests replay the regression files and seed charts with them.
foreach(target header_fuzzer full_open_fuzzer fault_fuzzer writer_roundtrip_fuzzer)
  add_executable(${target}_replay ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cpp
                                  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_include_directories(${target}_replay PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target}_replay PRIVATE orvik_core tolvar_host orvik_georef orvik_writer ${wxWidgets_LIBRARIES})
endforeach()
