# VESSIK_SANITIZE: a comma-separated -fsanitize= list (address,undefined or
# thread) applied to everything this build compiles and links. Sanitized
# code is built at -O1 with line tables only (the last -O and -g win): that
# is all a sanitizer's report needs, at less than half the compile time of
# -O2 with full debug information.
set(VESSIK_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(VESSIK_SANITIZE)
  add_compile_options(-fsanitize=${VESSIK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all
                      -O1 -g1)
  add_link_options(-fsanitize=${VESSIK_SANITIZE})
endif()
