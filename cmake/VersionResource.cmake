# The project's one version (project(VERSION)) in the version resources of
# the Windows executables, as Explorer's details and inventory tools show it.

# vessik_version_resource(target description): a version resource for the
# executable `target` with the project's version; nothing off Windows.
function(vessik_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(VESSIK_RC_NAME ${name})
  set(VESSIK_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
