# Run at build time after a test program is linked: lists its tests and
# writes one ctest entry per GROUP test suites in a row (SUITE.*) into OUT,
# so that ctest starts one process per group of suites rather than one per
# test.
#
#   cmake -D EXE=... -D OUT=... -D LABEL=... -D WORKDIR=... -D TIMEOUT=...
#         [-D GROUP=...] -P suites_add.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE _list RESULT_VARIABLE _result ERROR_VARIABLE _err
  TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_result}):\n${_err}")
endif()

string(REPLACE "\n" ";" _lines "${_list}")
set(_suites "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.")
    list(APPEND _suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

# GROUP suites in a row share an entry (one process), named by all of them
# joined with "+", so that "ctest -R Suite" still finds each.
if(NOT GROUP)
  set(GROUP 1)
endif()
set(_script "")
list(LENGTH _suites _count)
set(_first 0)
while(_first LESS _count)
  math(EXPR _end "${_first} + ${GROUP}")
  if(_end GREATER _count)
    set(_end ${_count})
  endif()
  set(_names "")
  set(_filter "")
  set(_i ${_first})
  while(_i LESS _end)
    list(GET _suites ${_i} _suite)
    list(APPEND _names "${_suite}")
    list(APPEND _filter "${_suite}.*")
    math(EXPR _i "${_i} + 1")
  endwhile()
  list(JOIN _names "+" _names)
  list(JOIN _filter ":" _filter)
  set(_entry "${LABEL}.${_names}")
  # Suites that make and remove local accounts (a name holding
  # "SystemAccounts") never run beside one another.
  set(_lock "")
  if(_names MATCHES "SystemAccounts")
    set(_lock " RESOURCE_LOCK system_accounts")
  endif()
  string(APPEND _script
    "add_test([=[${_entry}]=] \"${EXE}\" [=[--gtest_filter=${_filter}]=])\n"
    "set_tests_properties([=[${_entry}]=] PROPERTIES LABELS ${LABEL} "
    "WORKING_DIRECTORY \"${WORKDIR}\" TIMEOUT ${TIMEOUT}${_lock})\n")
  set(_first ${_end})
endwhile()
file(WRITE "${OUT}" "${_script}")
