# Adds a test executable's tests to CTest a suite at a time: one process runs the whole suite,
# as the framework runs it alone. Starting a process loads and relocates the toolkit's hundred
# libraries, which took most of the headless run when every test had a process of its own.
# The suites are listed after each link, as the framework's own discovery does it.
set(SPX_SUITE_LISTER ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsList.cmake)

# spx_add_suite_tests(target LABEL label [ALONE suite...]): the ALONE suites run a process per
# test, for tests that leave the toolkit work that would reach the next test of the process.
function(spx_add_suite_tests target)
    cmake_parse_arguments(arg "" "LABEL" "ALONE" ${ARGN})
    string(REPLACE ";" "," alone "${arg_ALONE}")
    set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
    add_custom_command(TARGET ${target} POST_BUILD
        BYPRODUCTS ${list}
        COMMAND ${CMAKE_COMMAND} -D "executable=$<TARGET_FILE:${target}>"
            -D "emulator=${emulator}" -D "label=${arg_LABEL}" -D "alone=${alone}"
            -D "workingDirectory=${CMAKE_CURRENT_BINARY_DIR}" -D "output=${list}"
            -P ${SPX_SUITE_LISTER}
        VERBATIM)
    file(WRITE ${include}
        "if(EXISTS \"${list}\")\n"
        "    include(\"${list}\")\n"
        "else()\n"
        "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
    # A changed lister lists again: the executable links again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SPX_SUITE_LISTER})
endfunction()
