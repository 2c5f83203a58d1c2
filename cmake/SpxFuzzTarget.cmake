# spx_add_fuzz_target(name harness source...): a libFuzzer executable (Clang only) from its
# harness and the readers' own sources (paths under src/), which are built with coverage; the
# libraries below them are linked as they are. spx_root is the checkout. The sources of every
# target are listed in the global property SPX_FUZZ_SOURCES.
function(spx_add_fuzz_target name harness)
    list(TRANSFORM ARGN PREPEND ${spx_root}/src/ OUTPUT_VARIABLE readerSources)
    add_executable(${name} ${harness} ${readerSources})
    target_include_directories(${name} PRIVATE ${spx_root}/src)
    target_compile_features(${name} PRIVATE cxx_std_20)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE base)
    set_property(GLOBAL APPEND PROPERTY SPX_FUZZ_SOURCES ${ARGN})
endfunction()
