# px_printout_models(<target> <what> <grammar.y>...): each bison grammar
# becomes <name>.ppm in the folder of the programs (the working directory of
# the tools and of the tests), made by the parser's model generator; the
# target makes them all. A name two tools' models share is one grammar.
find_program(PX_BISON NAMES bison)
find_program(PX_PYTHON NAMES python3 python HINTS /usr/bin)
set(PX_PPMGEN ${CMAKE_SOURCE_DIR}/PC_Parser/src/tests/ppmgen/ppmgen.py)

function(px_printout_models target what)
  set(models)
  if(PX_BISON AND PX_PYTHON)
    foreach(grammar ${ARGN})
      get_filename_component(model ${grammar} NAME_WE)
      set(ppm ${CMAKE_BINARY_DIR}/bin/${model}.ppm)
      add_custom_command(OUTPUT ${ppm}
        COMMAND ${PX_PYTHON} ${PX_PPMGEN} --bison ${PX_BISON} ${grammar} ${ppm}
        DEPENDS ${PX_PPMGEN} ${grammar}
        COMMENT "Printout model ${model}.ppm"
        VERBATIM)
      list(APPEND models ${ppm})
    endforeach()
  else()
    message(WARNING "bison or python3 not found: the ${what} printout models cannot be made")
    set(stamp ${CMAKE_BINARY_DIR}/bin/${target}-missing)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E echo "bison or python3 missing: no printout models"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
    list(APPEND models ${stamp})
  endif()
  add_custom_target(${target} ALL DEPENDS ${models})
endfunction()
