# The libFuzzer targets over a core library instrumented for coverage: one
# fuzz_NAME for each fuzz/fuzz_NAME.cpp, and makeseeds, which writes their
# seed corpora from the bundled map types. Used by the fuzz project of its
# own (fuzz/CMakeLists.txt) and by a clang sanitizer build of the main tree
# (KV_FUZZ), where the tests and the fuzzers share one build of the core.
set(KV_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(kv_fuzz_targets core)
  target_compile_options(${core} PRIVATE -fsanitize=fuzzer-no-link)

  add_library(fuzzsupport STATIC ${KV_FUZZ_DIR}/fuzzsupport.cpp)
  target_link_libraries(fuzzsupport PUBLIC ${core})
  target_compile_options(fuzzsupport PRIVATE -fsanitize=fuzzer-no-link)

  file(GLOB targets CONFIGURE_DEPENDS RELATIVE ${KV_FUZZ_DIR} ${KV_FUZZ_DIR}/fuzz_*.cpp)
  foreach(file ${targets})
    string(REGEX REPLACE "^fuzz_(.*)\\.cpp$" "\\1" target ${file})
    add_executable(fuzz_${target} ${KV_FUZZ_DIR}/${file})
    target_link_libraries(fuzz_${target} PRIVATE fuzzsupport)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()

  add_executable(makeseeds ${KV_FUZZ_DIR}/makeseeds.cpp)
  target_link_libraries(makeseeds PRIVATE fuzzsupport)
  target_link_options(makeseeds PRIVATE -fsanitize=address,undefined)
endfunction()
