# GoogleTest from Debian's source package, built with the cross compiler.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The line scripts/wine-run prints for each case a passing program skipped:
# CTest then reports the program as skipped. A failing program prints none,
# so a failure is never reported as a skip.
set(PX_SKIP_LINE "px-test: skipped ")

# px_add_tests(<module> <libs...>): one test program per tests/test_*.cpp,
# each run as one CTest test under Wine.
function(px_add_tests module)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    set(target ${module}_${name})
    # A test's dialog templates and strings: tests/<name>.rc beside it.
    set(test_rc)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.rc)
      set(test_rc ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.rc)
    endif()
    add_executable(${target} ${src} ${test_rc})
    # A test that brings its own main (to run itself as a child process)
    # says so with the line "// px-test: own-main".
    file(STRINGS ${src} own_main REGEX "^// px-test: own-main$")
    if(own_main)
      target_link_libraries(${target} PRIVATE ${ARGN} gtest)
    else()
      target_link_libraries(${target} PRIVATE ${ARGN} gtest gtest_main)
    endif()
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/testing/helpers)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 900
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      SKIP_REGULAR_EXPRESSION "${PX_SKIP_LINE}")
  endforeach()
endfunction()

# px_print_queue(<tests...>): these tests print to the one queue of the test
# run and read its file, which each job overwrites: one at a time.
function(px_print_queue)
  set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK print_queue)
endfunction()

# px_own_prefix(<tests...>): these tests run in a prefix of their own (a lane
# of scripts/run-tests.sh, see scripts/wine-run): they change the program's
# keys, make frame windows or fill machine-wide tables, which programs of the
# shared prefix would meet.
function(px_own_prefix)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT PX_OWN_PREFIX=1)
  set_property(TEST ${ARGN} PROPERTY RESOURCE_GROUPS "lanes:1")
endfunction()

# px_fresh_prefix(<tests...>): these tests run in a prefix made for them
# alone, never a lane: a lane's COM service keeps the class registrations of
# programs that earlier tests ended hard, and a client of a local server
# then reaches the dead one (RPC_S_SERVER_UNAVAILABLE).
function(px_fresh_prefix)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT PX_OWN_PREFIX=1 PX_FRESH_PREFIX=1)
endfunction()
