# The event message table of the service's executable: the Event Viewer looks
# up the text of an entry's event id in the file a source's EventMessageFile
# names, and the service registers its own executable there.

# vessik_message_table(target mc): compiles the message file `mc` with
# mingw-w64's windmc and links its table into the executable `target` as a
# resource; nothing off Windows.
function(vessik_message_table target mc)
  if(NOT WIN32)
    return()
  endif()
  find_program(VESSIK_WINDMC NAMES i686-w64-mingw32-windmc windmc REQUIRED)
  get_filename_component(name ${mc} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_messages)
  add_custom_command(OUTPUT ${out}/${name}.rc ${out}/${name}.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${VESSIK_WINDMC} -h ${out} -r ${out} ${mc}
    DEPENDS ${mc}
    COMMENT "Compiling the message table ${name}.mc"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${name}.rc)
endfunction()
