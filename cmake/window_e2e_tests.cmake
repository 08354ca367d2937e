# End-to-end tests of the real window under Xvfb and D-Bus, driven by
# WebKitWebDriver.

find_program(NORVIK_XVFB_RUN xvfb-run)
find_program(NORVIK_DBUS_RUN dbus-run-session)
find_program(NORVIK_WEBDRIVER WebKitWebDriver)
find_program(NORVIK_NODE node)
if(NORVIK_XVFB_RUN AND NORVIK_DBUS_RUN AND NORVIK_WEBDRIVER AND NORVIK_NODE)
  set(NORVIK_WINDOW_E2E ON)
else()
  set(NORVIK_WINDOW_E2E OFF)
  message(STATUS "end-to-end tests of the window need xvfb-run, dbus-run-session, WebKitWebDriver and node")
endif()

# The display numbers each test starts its search from, apart for each test,
# so that tests started at the same moment do not race for one display.
set_property(GLOBAL PROPERTY norvik_next_display 120)

# norvik_window_e2e_tests(PREFIX DIR TIMEOUT [ENV...]): one CTest test per
# DIR/*.test.mjs, named PREFIX_<file>, so they run side by side. They start
# first (COST): they take the longest and mostly wait on the window.
function(norvik_window_e2e_tests prefix dir timeout)
  if(NOT NORVIK_WINDOW_E2E)
    return()
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.test.mjs)
  foreach(file ${files})
    get_filename_component(name ${file} NAME_WE)
    get_property(display GLOBAL PROPERTY norvik_next_display)
    math(EXPR next "${display} + 4")
    set_property(GLOBAL PROPERTY norvik_next_display ${next})
    add_test(NAME ${prefix}_${name}
      COMMAND ${NORVIK_XVFB_RUN} -a -n ${display} -s "-screen 0 1600x1000x24"
              ${NORVIK_DBUS_RUN} -- ${NORVIK_NODE} --test --test-concurrency=1 ${file})
    set(env "NORVIK_PROGRAM=$<TARGET_FILE:norvik>" "NORVIK_WINSIM=$<TARGET_FILE:winsim>"
      "NORVIK_WEB_DIR=${CMAKE_SOURCE_DIR}/web" "NORVIK_WEBDRIVER=${NORVIK_WEBDRIVER}" ${ARGN})
    set_tests_properties(${prefix}_${name} PROPERTIES TIMEOUT ${timeout} COST 1000 ENVIRONMENT "${env}")
  endforeach()
endfunction()
