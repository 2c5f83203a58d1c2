# Precompiled headers: each target parses the standard headers (and wxWidgets or the test
# framework where it uses them) once instead of in every source. SPX_PCH=OFF builds without,
# which shows a source that forgot an include.
option(SPX_PCH "Use precompiled headers" ON)
set(SPX_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

if(SPX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    # The compiler cache hashes the precompiled header's inputs instead of its binary.
    set(CMAKE_CXX_COMPILER_LAUNCHER env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CMAKE_CXX_COMPILER_LAUNCHER})
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()

# spx_precompile(target [WIDGETS] [TESTS])
function(spx_precompile target)
    if(NOT SPX_PCH)
        return()
    endif()
    cmake_parse_arguments(arg "WIDGETS;TESTS" "" "" ${ARGN})
    set(headers ${SPX_PCH_DIR}/Standard.h)
    if(arg_WIDGETS)
        list(APPEND headers ${SPX_PCH_DIR}/Widgets.h)
    endif()
    if(arg_TESTS)
        list(APPEND headers ${SPX_PCH_DIR}/Tests.h)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
