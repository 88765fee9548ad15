# One static library per source folder and one test executable per test folder.
# Sources are picked up by glob, sub-folders included, so adding a file needs
# no edit here. A sub-folder may be a library of its own (layers/store): it is
# registered first, and the folder above it leaves its files out.
#
# A library's name is its folder's with "/" as "_": src/layers/store is
# tolvika_layers_store, its tests test_layers_store.

set_property(GLOBAL PROPERTY TOLVIKA_LIBRARY_FOLDERS "")

# The files matching Pattern under Root, less those under a sub-folder that is
# a library of its own.
function(_tolvika_glob out root folder pattern)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${root}/${folder}/${pattern})
  get_property(_own GLOBAL PROPERTY TOLVIKA_LIBRARY_FOLDERS)
  foreach(other IN LISTS _own)
    if(NOT other STREQUAL folder AND other MATCHES "^${folder}/")
      list(FILTER _files EXCLUDE REGEX "^${root}/${other}/")
    endif()
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

function(tolvika_folder_library folder)
  string(REPLACE "/" "_" _name ${folder})
  set_property(GLOBAL APPEND PROPERTY TOLVIKA_LIBRARY_FOLDERS ${folder})
  _tolvika_glob(_sources ${PROJECT_SOURCE_DIR}/src ${folder} "*.cpp")
  # The program's entry point is not part of any library.
  list(FILTER _sources EXCLUDE REGEX "/shell/main\\.cpp$")
  if(NOT _sources)
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(tolvika_${_name} STATIC ${_sources})
  target_include_directories(tolvika_${_name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARGN)
    string(REPLACE "/" "_" _dep ${dep})
    target_link_libraries(tolvika_${_name} PUBLIC tolvika_${_dep})
  endforeach()
  # Every library above the platform shares one precompiled header of the
  # standard headers most of its files include (the platform keeps its own,
  # with the toolkit's): a library's batch spends a fifth of its front end
  # reading them (tolvika_parcels' largest batch, one core, clang with both
  # sanitizers: 14.2 s of user time without it, 12.7 s with it).
  if(TOLVIKA_PCH AND NOT _name STREQUAL "platform")
    if(NOT TARGET tolvika_lib_pch)
      add_library(tolvika_lib_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
      target_precompile_headers(tolvika_lib_pch PRIVATE <algorithm> <array> <atomic> <chrono> <cmath> <cstdint>
                                <cstdio> <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex>
                                <optional> <set> <string> <string_view> <utility> <vector>)
    endif()
    target_precompile_headers(tolvika_${_name} REUSE_FROM tolvika_lib_pch)
  endif()
endfunction()

# tests/<folder>/**/*.cpp form the executable test_<folder>; its tests are
# registered with ctest one entry per test suite (cmake/suites.cmake) under
# the label <folder> ("/" as "_"). Files under
# a helpers/ folder (tests/foundation/storage/helpers/) are separate small
# programs the tests start as second processes; their paths reach the tests as
# HELPER_<NAME> definitions. Every one of these programs carries
# tests/lsan_suppressions.cpp, the leak checker's suppressions for sanitized
# builds; the test executables also carry tests/common/responder.cpp, the
# scripted responder that answers their modal windows (test programs only,
# never the program). Sources in a sub-folder of a helpers/ folder belong to
# neither: CMakeLists.txt builds them in its own way (the test plug-ins of
# tests/interfaces/helpers/plugins/).
function(tolvika_folder_tests folder)
  string(REPLACE "/" "_" _name ${folder})
  _tolvika_glob(_all ${PROJECT_SOURCE_DIR}/tests ${folder} "*.cpp")
  set(_tests ${_all})
  list(FILTER _tests EXCLUDE REGEX "/helpers/")
  # The ThreadSanitizer build of a folder that names the suites it runs
  # there (TOLVIKA_TSAN_SUITES_<name>, a regular expression) takes only the
  # test files that hold them.
  if(TOLVIKA_TSAN AND DEFINED TOLVIKA_TSAN_SUITES_${_name})
    set(_chosen)
    foreach(f IN LISTS _tests)
      file(STRINGS ${f} _hits REGEX "${TOLVIKA_TSAN_SUITES_${_name}}")
      if(_hits)
        list(APPEND _chosen ${f})
      endif()
    endforeach()
    set(_tests ${_chosen})
  endif()
  if(NOT _tests)
    return()
  endif()
  set(_helpers ${_all})
  list(FILTER _helpers INCLUDE REGEX "/helpers/[^/]*$")
  add_executable(test_${_name} ${_tests} ${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.cpp
                 ${PROJECT_SOURCE_DIR}/tests/common/responder.cpp)
  target_link_libraries(test_${_name} PRIVATE tolvika_${_name} GTest::gtest GTest::gmock GTest::gtest_main)
  # A test program's files go sixteen to a batch: a batch of test files spends
  # about half its time on what every batch compiles again (the framework's
  # templates, the code both sanitizers add to them), so fewer, larger
  # batches take less processor time (test_parcels' batches, one core,
  # clang with both sanitizers: 111 s of user time in batches of eight, 77 s
  # in batches of sixteen).
  set_target_properties(test_${_name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  target_include_directories(test_${_name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_${_name} PRIVATE
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${folder}/data")
  if(TOLVIKA_PCH)
    # Every test file includes the test framework: its headers are compiled
    # once for all test programs, by a small object library of their own
    # (the programs differ only in definitions the headers do not use).
    if(NOT TARGET tolvika_test_pch)
      add_library(tolvika_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
      target_link_libraries(tolvika_test_pch PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(tolvika_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <functional> <memory>
                                <string> <vector>)
    endif()
    target_precompile_headers(test_${_name} REUSE_FROM tolvika_test_pch)
  endif()
  foreach(h IN LISTS _helpers)
    get_filename_component(_helper ${h} NAME_WE)
    add_executable(${_name}_${_helper} ${h} ${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.cpp)
    target_link_libraries(${_name}_${_helper} PRIVATE tolvika_${_name})
    # A helper may share the command loop of another folder's helpers.
    target_include_directories(${_name}_${_helper} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    string(TOUPPER ${_helper} _upper)
    target_compile_definitions(test_${_name} PRIVATE HELPER_${_upper}="$<TARGET_FILE:${_name}_${_helper}>")
    add_dependencies(test_${_name} ${_name}_${_helper})
  endforeach()
  # Linked as a position-dependent program: a sanitized test program that
  # is position independent spends a third of its start-up relocating its
  # data, once for every test process.
  target_link_options(test_${_name} PRIVATE -no-pie)
  tolvika_suite_tests(test_${_name} LABEL ${_name})
endfunction()
