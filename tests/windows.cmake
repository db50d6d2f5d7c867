# The tests of the Windows build: the unit tests, built with the MinGW
# cross compiler and checked against the plain stand-in of naive_gmp.h (GMP
# has no MinGW package), and the end-to-end sessions and the transcripts
# against fwcalc.exe, all run under Wine when cross compiling.

set(FWCALC_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built here with the cross compiler")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${FWCALC_GTEST_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The unit test sources listed in CMakeLists.txt, with GMP replaced by the
# stand-in in windows/gmp. Left out: the check of that stand-in against GMP
# and the long random runs; the unit tests reach every multiplication
# algorithm already.
list(APPEND unit_test_sources ${long_number_test_sources})
list(TRANSFORM unit_test_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(unit_tests ${unit_test_sources})
target_include_directories(unit_tests BEFORE PRIVATE windows/gmp ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(unit_tests PRIVATE fwcalc_expr gtest_main)

# Test names come from the sources, not from running the .exe at build or
# test start: that would start Wine outside the fixture below.
include(GoogleTest)
gtest_add_tests(TARGET unit_tests SOURCES ${unit_test_sources} TEST_LIST unit_test_names)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME e2e_sessions
  COMMAND ${Python3_EXECUTABLE} -m unittest -v test_sessions
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME transcripts
  COMMAND ${Python3_EXECUTABLE} run_transcripts.py
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/transcripts)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
set_tests_properties(e2e_sessions transcripts PROPERTIES ENVIRONMENT
  "FWCALC=$<TARGET_FILE:fwcalc>;FWCALC_EMULATOR=${emulator};FWCALC_PLATFORM=windows")

if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
  # One prefix per build tree, prepared once, and one server for all tests,
  # stopped after the last so that no Wine process outlives the run.
  set(wine_env WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wineprefix WINEDEBUG=-all DISPLAY=
      WAYLAND_DISPLAY=)
  set(wine_server ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_server.sh)
  add_test(NAME wine_setup COMMAND ${wine_server} setup)
  add_test(NAME wine_cleanup COMMAND ${wine_server} cleanup)
  set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_env}"
                                             TIMEOUT 300)
  set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_env}")
  set_tests_properties(${unit_test_names} PROPERTIES FIXTURES_REQUIRED wine
                                                     ENVIRONMENT "${wine_env}")
  set_property(TEST e2e_sessions transcripts APPEND PROPERTY ENVIRONMENT ${wine_env})
  set_tests_properties(e2e_sessions transcripts PROPERTIES FIXTURES_REQUIRED wine)

  # The zip a Windows user downloads, unpacked and run.
  add_test(NAME windows_zip
    COMMAND ${Python3_EXECUTABLE} -m unittest -v test_windows_zip
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/package)
  set_tests_properties(windows_zip PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT
    "FWCALC_BUILD_DIR=${PROJECT_BINARY_DIR};FWCALC_VERSION=${PROJECT_VERSION};FWCALC_EMULATOR=${emulator};FWCALC_PLATFORM=windows")
  set_property(TEST windows_zip APPEND PROPERTY ENVIRONMENT ${wine_env})
endif()
