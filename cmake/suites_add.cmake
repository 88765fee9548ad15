# Run at build time after a test program is linked: lists its tests and
# writes one ctest entry per test suite (SUITE.*) into OUT, so that ctest
# starts one process per suite rather than one per test.
#
#   cmake -D EXE=... -D OUT=... -D LABEL=... -D WORKDIR=... -D TIMEOUT=...
#         -P suites_add.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE _list RESULT_VARIABLE _result ERROR_VARIABLE _err
  TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_result}):\n${_err}")
endif()

string(REPLACE "\n" ";" _lines "${_list}")
set(_script "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.")
    set(_entry "${LABEL}.${CMAKE_MATCH_1}")
    string(APPEND _script
      "add_test([=[${_entry}]=] \"${EXE}\" [=[--gtest_filter=${CMAKE_MATCH_1}.*]=])\n"
      "set_tests_properties([=[${_entry}]=] PROPERTIES LABELS ${LABEL} "
      "WORKING_DIRECTORY \"${WORKDIR}\" TIMEOUT ${TIMEOUT})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${_script}")
