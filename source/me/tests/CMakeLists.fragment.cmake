# Test-only parts of cmdcore's tests, included from source/me/CMakeLists.txt
# after the test programs are made.

# A small target driver built twice: with all 17 entry points and without
# TRG_CanBreak. Both lie beside cmdcore.dll and load through the real path.
foreach(driver metrgfake metrgnobreak)
  add_library(${driver} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tests/trgfake.cpp)
  # Headers only: the records of the TRG_ boundary.
  target_link_libraries(${driver} PRIVATE cmdcore_api)
  px_stdcall_exports(${driver} ${CMAKE_CURRENT_SOURCE_DIR}/tests/${driver}.def)
  set_target_properties(${driver} PROPERTIES PREFIX "" SUFFIX ".trg"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endforeach()
foreach(test me_test_trglib me_test_trgpage me_test_sink)
  if(TARGET ${test})
    add_dependencies(${test} metrgfake metrgnobreak)
  endif()
endforeach()
# The load and free rounds take the real drivers too.
if(TARGET me_test_trglib)
  add_dependencies(me_test_trglib tgtravix tgtkestrax tgtlumora tgtmarlix)
endif()

# The page test runs the pages and the driver loading of its own build,
# with the module's other parts replaced by tests/trgstubs.cpp.
if(TARGET me_test_trgpage)
  target_sources(me_test_trgpage PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/trglib.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/lines.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/trgpage.cpp ${CMAKE_CURRENT_SOURCE_DIR}/trgpage.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/trgstubs.cpp)
  target_compile_definitions(me_test_trgpage PRIVATE ME_TRGPAGE_SOURCES=1)
  target_link_libraries(me_test_trgpage PRIVATE comctl32)
endif()
