# Writes the CTest file of one test executable: a test per suite that has enabled tests, named
# "<executable>:<suite>" and labelled. Run with -D executable, emulator, label, workingDirectory,
# alone (suites whose tests run a process each, "<executable>:<suite>.<test>") and output.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" alone "${alone}")
execute_process(COMMAND ${emulator} "${executable}" --gtest_list_tests
    WORKING_DIRECTORY "${workingDirectory}" TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${listing}${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
# Lines of neither form (the main's greeting) are not the list's.
foreach(line IN LISTS lines)
    # A value's comment follows the name: "Suite/0.  # TypeParam = int", "  Name/1  # GetParam() = 2".
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^([^ ]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_")
            set(suite "")
        endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)$")
        set(test "${CMAKE_MATCH_1}")
        if(NOT test MATCHES "^DISABLED_")
            list(APPEND suites "${suite}")
            list(APPEND tests_${suite} "${test}")
        endif()
    endif()
endforeach()

# Two executables may hold suites of one name (a display and a headless suite of one class).
get_filename_component(prefix "${executable}" NAME)
set(text "")
list(REMOVE_DUPLICATES suites)
foreach(suite IN LISTS suites)
    # The suites listed in alone run a process per test.
    if(suite IN_LIST alone)
        set(filters "")
        foreach(test IN LISTS tests_${suite})
            list(APPEND filters "${suite}.${test}")
        endforeach()
    else()
        set(filters "${suite}.*")
    endif()
    foreach(filter IN LISTS filters)
        string(REGEX REPLACE "\\.\\*$" "" name "${prefix}:${filter}")
        string(APPEND text
            "add_test([==[${name}]==] ${emulator} [==[${executable}]==] [==[--gtest_filter=${filter}]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${label}]==]"
            " WORKING_DIRECTORY [==[${workingDirectory}]==])\n")
    endforeach()
endforeach()
file(WRITE "${output}" "${text}")
