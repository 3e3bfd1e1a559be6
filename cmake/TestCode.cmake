# Test programs of the native build are compiled for a short build rather
# than fast code: -O1 with line tables, which is all a failure's report
# needs (the last -O and -g win over the build type's). The service and the
# programs it ships keep the build type's flags.
function(vessik_test_code target)
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
endfunction()
