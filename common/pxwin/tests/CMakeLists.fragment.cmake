# pxshot: shows a dialog and a sheet dialog for tests/screenshot/shot.sh.
add_executable(pxshot WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/tests/screenshot/pxshot.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screenshot/pxshot.rc)
target_include_directories(pxshot PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/screenshot)
target_link_libraries(pxshot PRIVATE panelux32)

# These set the user's regional settings in the shared test prefix, so they
# must not run at the same time.
set_tests_properties(pxwin_test_futil pxwin_test_dtedit pxwin_test_edit
  PROPERTIES RESOURCE_LOCK intl_settings)
px_print_queue(pxwin_test_print)
