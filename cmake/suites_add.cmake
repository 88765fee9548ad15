# Run at build time after a test program is linked: lists its tests and
# writes one ctest entry per test suite (SUITE.*) into OUT, so that ctest
# starts one process per suite rather than one per test. Suites named in
# ISOLATE (separated by ";"), whose tests need a process each (they fork,
# exit, kill or change process-wide state), get one entry per test.
#
#   cmake -D EXE=... -D OUT=... -D LABEL=... -D WORKDIR=... -D TIMEOUT=...
#         [-D ISOLATE=a;b] -P suites_add.cmake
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
set(_suite "")
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.")
    set(_suite "${CMAKE_MATCH_1}")
    set(_isolated OFF)
    string(REGEX REPLACE "^[^/]*/" "" _plain "${_suite}")
    string(REGEX REPLACE "/.*$" "" _plain "${_plain}")
    if("${_plain}" IN_LIST ISOLATE OR "${_suite}" IN_LIST ISOLATE)
      set(_isolated ON)
    else()
      string(APPEND _script
        "add_test([=[${LABEL}.${_suite}]=] \"${EXE}\" [=[--gtest_filter=${_suite}.*]=])\n"
        "set_tests_properties([=[${LABEL}.${_suite}]=] PROPERTIES LABELS ${LABEL} "
        "WORKING_DIRECTORY \"${WORKDIR}\" TIMEOUT ${TIMEOUT})\n")
    endif()
  elseif(_line MATCHES "^  ([^ #]+)" AND _isolated)
    set(_test "${_suite}.${CMAKE_MATCH_1}")
    string(APPEND _script
      "add_test([=[${LABEL}.${_test}]=] \"${EXE}\" [=[--gtest_filter=${_test}]=])\n"
      "set_tests_properties([=[${LABEL}.${_test}]=] PROPERTIES LABELS ${LABEL} "
      "WORKING_DIRECTORY \"${WORKDIR}\" TIMEOUT ${TIMEOUT})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${_script}")
