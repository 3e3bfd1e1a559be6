# The libFuzzer targets of tests/fuzz as a clang build of their own inside
# this one, run by ctest for a short while each from the checked-in seeds.
# Include from the top-level CMakeLists.txt (Linux only); it does nothing
# when clang++ is not installed.
include(ExternalProject)

find_program(VESSIK_CLANGXX clang++)
set(VESSIK_FUZZ_SECONDS 30 CACHE STRING "How long ctest fuzzes each target")

if(VESSIK_CLANGXX)
  set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
  ExternalProject_Add(fuzz
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz
    BINARY_DIR ${fuzz_dir}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VESSIK_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DVESSIK_FUZZ_SECONDS=${VESSIK_FUZZ_SECONDS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  # Each target fuzzes for a fixed time, so two at once cover as much in half
  # the wall time.
  add_test(NAME fuzz-smoke COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${fuzz_dir} --output-on-failure
                                   --no-tests=error -j2)
  set_tests_properties(fuzz-smoke PROPERTIES TIMEOUT 1200 PROCESSORS 2 COST 850)
else()
  message(STATUS "clang++ not found: the fuzz targets are not built")
endif()
