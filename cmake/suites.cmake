# ctest entries of a test program: one per TOLVIKA_SUITE_GROUP test suites
# in a row (eight), so that ctest starts one process per group of suites
# rather than one per test or per suite. A process of a sanitized test
# program costs a tenth to a quarter of a processor second before its first
# test runs and after its last (the sanitizers' start-up, the toolkit's, and
# the leak scan at the end), which is most of the time of a suite that works
# for milliseconds. An entry is named by its suites joined with "+"
# ("parcels.InfoTexts+InfoWindowTest+..."); a failing test is still named in
# the output (the test framework's own "[  FAILED  ] Suite.Test" lines), and
# every entry carries the program's label.
#
# The suites are listed after the program is linked, by running it with
# --gtest_list_tests (cmake/suites_add.cmake), and the entries are read by
# ctest from the file that writes. The tests of an entry share a process:
# each leaves no state behind for the next.
#
#   tolvika_suite_tests(TARGET LABEL label)
set(TOLVIKA_SUITE_GROUP 8 CACHE STRING "Test suites in a row that share one ctest entry (one process)")

function(tolvika_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "LABEL" "")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "EXE=$<TARGET_FILE:${target}>" -D "OUT=${_out}" -D "LABEL=${_arg_LABEL}"
            -D "WORKDIR=${CMAKE_CURRENT_BINARY_DIR}" -D "TIMEOUT=1500" -D "GROUP=${TOLVIKA_SUITE_GROUP}"
            -P "${PROJECT_SOURCE_DIR}/cmake/suites_add.cmake"
    BYPRODUCTS "${_out}"
    VERBATIM)
  # ctest reads the entries through a file written now, so that a build that
  # leaves the program out (the ThreadSanitizer build builds five) has an
  # entry that says so instead of an error; the entry carries no label.
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE "${_include}"
    "if(EXISTS \"${_out}\")\n"
    "  include(\"${_out}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()
