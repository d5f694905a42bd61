# libFuzzer targets (-DBUILD_FUZZERS=ON, clang only): every target of the tree
# is built with coverage for the fuzzer and with the address and
# undefined-behaviour sanitizers; each fuzz target links the fuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BUILD_FUZZERS needs clang (libFuzzer): "
    "configure with -DCMAKE_CXX_COMPILER=clang++ or the fuzz preset")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
  -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)

# Adds the fuzz target `name` built from SOURCES and linked with LIBRARIES.
function(gridstat_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 fuzzer "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${fuzzer_SOURCES})
  target_link_libraries(${name} PRIVATE ${fuzzer_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  gridstat_set_warnings(${name})
endfunction()
