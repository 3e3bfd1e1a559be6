# The native unit tests once more under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer, each as a build of its
# own inside this one, so a single workflow runs all three.
include(ExternalProject)

function(vessik_sanitizer_subbuild name sanitizers)
  set(dir ${CMAKE_BINARY_DIR}/${name})
  ExternalProject_Add(${name}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESSIK_SANITIZE=${sanitizers}
               -DVESSIK_BENCHMARKS=OFF -DVESSIK_SANITIZER_SUBBUILDS=OFF
               -DVESSIK_E2E=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  add_test(NAME ${name} COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${dir} --output-on-failure ${ARGN})
endfunction()

vessik_sanitizer_subbuild(unit-asan-ubsan "address,undefined")
# Under ThreadSanitizer only the tests that exercise threads.
vessik_sanitizer_subbuild(unit-tsan "thread" -R "Thread|Timer|Stop|Service")
