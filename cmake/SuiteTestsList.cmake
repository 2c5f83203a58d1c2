# Writes the CTest file of one test executable: a test per suite that has enabled tests, named
# after the suite and labelled. Run with -D executable, emulator, label, workingDirectory and
# output.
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
        if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
            list(APPEND suites "${suite}")
        endif()
    endif()
endforeach()

set(text "")
list(REMOVE_DUPLICATES suites)
foreach(suite IN LISTS suites)
    string(APPEND text
        "add_test([==[${suite}]==] ${emulator} [==[${executable}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${label}]==]"
        " WORKING_DIRECTORY [==[${workingDirectory}]==])\n")
endforeach()
file(WRITE "${output}" "${text}")
