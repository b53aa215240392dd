# cmake -DOBJDUMP=<objdump> -DBINARIES=<a;b> -DLATER=<dll;dll> -P importcheck.cmake:
# fails when one of the binaries imports one of the libraries that the
# program loads when first used, which would load it at every start again.
foreach(binary ${BINARIES})
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "importcheck: cannot read ${binary}")
  endif()
  string(TOLOWER "${dump}" dump)
  foreach(dll ${LATER})
    string(TOLOWER "${dll}" dll)
    if(dump MATCHES "dll name: ${dll}\n")
      message(SEND_ERROR "importcheck: ${binary} imports ${dll}, which loads when first used")
    endif()
  endforeach()
endforeach()
