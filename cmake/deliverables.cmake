# The program's folder for a run: the deliverables only. Test modules
# (drivers, plug-ins) lie beside them in bin/, and the program's scans of
# its own folder would load and report them; the run script copies the
# files listed here to run/ and starts the program there.
function(px_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    px_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(px_write_deliverables)
  px_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(lines "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(test OFF)
    get_target_property(standin ${target} PX_RUN_STANDIN)
    if(standin)
      # A stand-in that the program loads until the real library exists.
    elseif(source_dir MATCHES "/(tests|testing)(/|$)" OR "${sources}" MATCHES "(^|;|/)tests/")
      set(test ON)
    endif()
    # Built for the host (code generators), not for Windows.
    get_target_property(output_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT test AND (NOT output_dir OR output_dir STREQUAL "${CMAKE_BINARY_DIR}/bin"))
      string(APPEND lines "$<TARGET_FILE_NAME:${target}>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/deliverables.txt CONTENT "${lines}")
endfunction()

