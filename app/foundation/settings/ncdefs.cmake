# nc_def_header(<header> <module> <def> ...): the exports of the modules'
# .def files as a header, the ordinal of each as ncdef::<module>_<name> and
# its decoration (bytes of arguments) as ncdef::<module>_<name>_args. The
# binding (ncbind.cpp) checks its table against them as it compiles, so a
# row that differs from its module's .def fails the build. Written at each
# configure, only when it changes; a .def that changes configures again.
function(nc_def_header header)
  set(text "// The modules' exports as their .def files give them; made at configure.\n")
  string(APPEND text "#pragma once\n\nnamespace ncdef {\n")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args module def)
    get_filename_component(def ${def} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    file(STRINGS ${def} lines REGEX "^[ \t]+[A-Za-z][A-Za-z0-9_]*@[0-9]+[ \t]+@[0-9]+")
    if(NOT lines)
      message(FATAL_ERROR "nc_def_header: no decorated exports with ordinals in ${def}")
    endif()
    get_filename_component(def_name ${def} NAME)
    string(APPEND text "// ${def_name}\n")
    foreach(line ${lines})
      string(REGEX MATCH "^[ \t]+([A-Za-z][A-Za-z0-9_]*)@([0-9]+)[ \t]+@([0-9]+)" found "${line}")
      string(APPEND text "enum : unsigned { ${module}_${CMAKE_MATCH_1} = ${CMAKE_MATCH_3}, "
                         "${module}_${CMAKE_MATCH_1}_args = ${CMAKE_MATCH_2} };\n")
    endforeach()
  endwhile()
  string(APPEND text "}  // namespace ncdef\n")
  file(WRITE ${header}.new "${text}")
  configure_file(${header}.new ${header} COPYONLY)
endfunction()
