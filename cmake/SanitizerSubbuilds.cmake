# The native unit tests once more under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer, each as a build of its
# own inside this one, so a single workflow runs all three.
#   vessik_sanitizer_subbuild(<name> <sanitizers> <unit tests: all|threads>)
include(ExternalProject)

function(vessik_sanitizer_subbuild name sanitizers unit_tests)
  set(dir ${CMAKE_BINARY_DIR}/${name})
  ExternalProject_Add(${name}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESSIK_SANITIZE=${sanitizers}
               -DVESSIK_BENCHMARKS=OFF -DVESSIK_SANITIZER_SUBBUILDS=OFF
               -DVESSIK_E2E=OFF -DVESSIK_UNIT_TESTS=${unit_tests}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vessik_unit_tests
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  # The unit test program once, all its tests in one process: a sanitized
  # process takes a good part of a second to start, which ctest's process
  # per test would pay seven hundred times.
  add_test(NAME ${name} COMMAND ${dir}/tests/unit/vessik_unit_tests)
  # Busy the whole time, unlike the tests that wait on ticks: started among
  # the first, so that it is done when they are.
  set_tests_properties(${name} PROPERTIES COST 850)
endfunction()

vessik_sanitizer_subbuild(unit-asan-ubsan "address,undefined" all)
# Under ThreadSanitizer only the tests of code that runs threads.
vessik_sanitizer_subbuild(unit-tsan "thread" threads)
