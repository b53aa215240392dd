# px_stdcall_exports(<target> <def>): every module (DLL, protocol or target
# driver) exports its stdcall functions by one .def file this way. The .def
# names them decorated (Name@8) or plain; an entry written
# "_Name@8 = Name@8" keeps its decoration, for callers that look it up so.
# The linker gets the names without their decoration and binds them to the
# decorated symbols (--enable-stdcall-fixup). The linker's own import
# library would list the plain names, which stdcall callers do not
# reference, so a DLL's import library is made again with dlltool -k:
# decorated symbols that import the plain names.
function(px_stdcall_exports target def)
  get_filename_component(def ${def} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(READ ${def} text)
  string(REGEX REPLACE "\n  ([A-Za-z][A-Za-z0-9_]*)@[0-9]+" "\n  \\1" link_text "${text}")
  set(link_def ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.def)
  # Written only when it changes, so a new configure does not relink.
  file(WRITE ${link_def}.new "${link_text}")
  configure_file(${link_def}.new ${link_def} COPYONLY)
  target_sources(${target} PRIVATE ${link_def})
  target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    string(REGEX REPLACE "\n  _[^\n]*" "" import_text "${text}")
    set(import_def ${CMAKE_CURRENT_BINARY_DIR}/${target}_import.def)
    file(WRITE ${import_def}.new "${import_text}")
    configure_file(${import_def}.new ${import_def} COPYONLY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} -d ${import_def} -D $<TARGET_FILE_NAME:${target}>
        -l $<TARGET_LINKER_FILE:${target}> -k
      VERBATIM)
  endif()
endfunction()
