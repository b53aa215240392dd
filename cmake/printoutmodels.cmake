# px_printout_models(<target> <grammar>[=<model name>]...): a target that
# makes each bison grammar into <model name>.ppm (the grammar's own name
# when none is given) in the folder of the programs, with the parser's model
# generator. One grammar may give models of two names, so that two tools
# whose programs read the same printout under their own file names share it.
find_program(PX_BISON NAMES bison)
find_program(PX_PYTHON NAMES python3 python HINTS /usr/bin)
set(PX_PPMGEN ${CMAKE_CURRENT_LIST_DIR}/../PC_Parser/src/tests/ppmgen/ppmgen.py)

function(px_printout_models target)
  set(models)
  if(PX_BISON AND PX_PYTHON)
    foreach(entry ${ARGN})
      string(REPLACE "=" ";" parts "${entry}")
      list(GET parts 0 grammar)
      get_filename_component(model ${grammar} NAME_WE)
      list(LENGTH parts count)
      if(count GREATER 1)
        list(GET parts 1 model)
      endif()
      set(ppm ${CMAKE_BINARY_DIR}/bin/${model}.ppm)
      add_custom_command(OUTPUT ${ppm}
        COMMAND ${PX_PYTHON} ${PX_PPMGEN} --bison ${PX_BISON} ${grammar} ${ppm}
        DEPENDS ${PX_PPMGEN} ${grammar}
        COMMENT "Printout model ${model}.ppm"
        VERBATIM)
      list(APPEND models ${ppm})
    endforeach()
  else()
    message(WARNING "bison or python3 not found: the printout models of ${target} cannot be made")
    set(stamp ${CMAKE_BINARY_DIR}/bin/${target}-missing)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E echo "bison or python3 missing: no printout models"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
    list(APPEND models ${stamp})
  endif()
  add_custom_target(${target} ALL DEPENDS ${models})
endfunction()
