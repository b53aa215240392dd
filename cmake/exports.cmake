# px_stdcall_exports(<target> <def>): the DLL exports the .def file's stdcall
# names without their decoration (--kill-at). The linker's own import
# library would then list the undecorated names, which stdcall callers do
# not reference, so it is made again with dlltool -k: decorated symbols
# that import the undecorated names.
function(px_stdcall_exports target def)
  target_sources(${target} PRIVATE ${def})
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} -d ${def} -D $<TARGET_FILE_NAME:${target}>
      -l $<TARGET_LINKER_FILE:${target}> -k
    VERBATIM)
endfunction()
