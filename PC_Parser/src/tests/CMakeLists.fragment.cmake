# Printout models for the parser's tests: bison grammars in tests/models are
# turned into model files by tests/ppmgen/ppmgen.py and put, with their
# sample printouts and expected results, into <build>/bin/ppm, where the
# tests (run in <build>/bin) open "ppm/<model>.ppm".

set(PCPARSER_MODELS_SRC ${CMAKE_CURRENT_LIST_DIR}/models)
set(PCPARSER_PPMGEN ${CMAKE_CURRENT_LIST_DIR}/ppmgen/ppmgen.py)
set(PCPARSER_MODELS_OUT ${CMAKE_BINARY_DIR}/bin/ppm)

# Host tools; the cross toolchain searches programs on the host already.
find_program(PCPARSER_BISON NAMES bison)
find_program(PCPARSER_PYTHON NAMES python3 python HINTS /usr/bin)

file(GLOB PCPARSER_GRAMMARS CONFIGURE_DEPENDS ${PCPARSER_MODELS_SRC}/*.y)
file(GLOB PCPARSER_MODEL_DATA CONFIGURE_DEPENDS
  ${PCPARSER_MODELS_SRC}/*.txt ${PCPARSER_MODELS_SRC}/*.dump
  ${PCPARSER_MODELS_SRC}/*.fail ${PCPARSER_MODELS_SRC}/*.sets)

set(PCPARSER_MODEL_OUTPUTS)
if(PCPARSER_BISON AND PCPARSER_PYTHON)
  foreach(grammar ${PCPARSER_GRAMMARS})
    get_filename_component(model ${grammar} NAME_WE)
    set(ppm ${PCPARSER_MODELS_OUT}/${model}.ppm)
    add_custom_command(OUTPUT ${ppm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PCPARSER_MODELS_OUT}
      COMMAND ${PCPARSER_PYTHON} ${PCPARSER_PPMGEN} --bison ${PCPARSER_BISON} ${grammar} ${ppm}
      DEPENDS ${PCPARSER_PPMGEN} ${grammar}
      COMMENT "Printout model ${model}.ppm"
      VERBATIM)
    list(APPEND PCPARSER_MODEL_OUTPUTS ${ppm})
  endforeach()
else()
  message(WARNING "bison or python3 not found: the printout models for the "
    "pcparser tests cannot be made (scripts/setup-debian.sh installs both)")
  set(stamp ${PCPARSER_MODELS_OUT}/missing-tools)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E echo "bison or python3 missing: no printout models"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  list(APPEND PCPARSER_MODEL_OUTPUTS ${stamp})
endif()

foreach(data ${PCPARSER_MODEL_DATA})
  get_filename_component(name ${data} NAME)
  set(copy ${PCPARSER_MODELS_OUT}/${name})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PCPARSER_MODELS_OUT}
    COMMAND ${CMAKE_COMMAND} -E copy ${data} ${copy}
    DEPENDS ${data}
    VERBATIM)
  list(APPEND PCPARSER_MODEL_OUTPUTS ${copy})
endforeach()

# Whole parse trees of large printouts, as the parser made them before its
# speed work (test_largetree compares with them).
set(trees ${PCPARSER_MODELS_SRC}/large_trees.tar.xz)
set(tree_outputs)
foreach(model table columns nested paramlist)
  list(APPEND tree_outputs ${PCPARSER_MODELS_OUT}/large_${model}.tree)
endforeach()
add_custom_command(OUTPUT ${tree_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PCPARSER_MODELS_OUT}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PCPARSER_MODELS_OUT} ${CMAKE_COMMAND} -E tar xf ${trees}
  COMMAND ${CMAKE_COMMAND} -E touch ${tree_outputs}
  DEPENDS ${trees}
  VERBATIM)
list(APPEND PCPARSER_MODEL_OUTPUTS ${tree_outputs})

add_custom_target(pcparser_models ALL DEPENDS ${PCPARSER_MODEL_OUTPUTS})

# Every test program of this module (named as px_add_tests names them)
# needs the models before it runs.
file(GLOB PCPARSER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${PCPARSER_TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  if(TARGET pcparser_${name})
    add_dependencies(pcparser_${name} pcparser_models)
  endif()
endforeach()
