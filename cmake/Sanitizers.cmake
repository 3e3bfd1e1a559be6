# VESSIK_SANITIZE: a comma-separated -fsanitize= list (address,undefined or
# thread) applied to everything this build compiles and links.
set(VESSIK_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(VESSIK_SANITIZE)
  add_compile_options(-fsanitize=${VESSIK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=${VESSIK_SANITIZE})
endif()
