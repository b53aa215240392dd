# The bridges' exports against the headers javac -h makes from minimal Java
# declarations of the classes (tests/decl/<bridge>/...): one line per
# native, "<bridge>.dll _Java_...@<bytes>", in bin/jni-exports.txt. Without
# javac on the build machine the list is not made and the test is skipped.
set(PX_JNI_BRIDGES jtokens jcmdbridge jshelfbridge jhelpbridge jpropbridge)
find_program(PX_JAVAC javac PATHS /usr/lib/jvm/java-17-openjdk-amd64/bin /usr/bin
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(PX_JNI_EXPECTED ${CMAKE_BINARY_DIR}/bin/jni-exports.txt)
set(PX_MKDEF ${CMAKE_CURRENT_LIST_DIR}/../tools/mkdef.py)
set(lists)
if(PX_JAVAC)
  foreach(bridge ${PX_JNI_BRIDGES})
    file(GLOB_RECURSE declarations CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/decl/${bridge}/*.java)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/javac/${bridge})
    add_custom_command(OUTPUT ${out}.list
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
      COMMAND ${PX_JAVAC} -h ${out}/h -d ${out}/classes ${declarations}
      COMMAND ${PX_PYTHON} ${PX_MKDEF} --list ${bridge}.dll ${out}.list ${out}/h
      DEPENDS ${declarations} ${PX_MKDEF}
      COMMENT "javac -h for ${bridge}"
      VERBATIM)
    list(APPEND lists ${out}.list)
  endforeach()
  add_custom_command(OUTPUT ${PX_JNI_EXPECTED}
    COMMAND ${CMAKE_COMMAND} -E cat ${lists} > ${PX_JNI_EXPECTED}
    DEPENDS ${lists})
  add_custom_target(jni_expected_exports ALL DEPENDS ${PX_JNI_EXPECTED})
else()
  message(WARNING "javac not found: the bridges' exports are not checked against javac -h")
  file(REMOVE ${PX_JNI_EXPECTED})
endif()

px_add_tests(java)
add_dependencies(java_test_exports ${PX_JNI_BRIDGES})
if(TARGET jni_expected_exports)
  add_dependencies(java_test_exports jni_expected_exports)
endif()
