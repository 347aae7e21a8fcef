# Registers one GoogleTest program with CTest.
#   add_app_test(NAME SOURCES ... [LIBS ...] [GUI])
# Every test process runs with its own temporary HOME and XDG folders (see
# tests/support/test_main.cpp) and with the offscreen Qt platform.
function(add_app_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE cq_settings cq_test_support ${T_LIBS})
  set(env "QT_QPA_PLATFORM=offscreen")
  if(T_GUI)
    list(APPEND env "CQ_GUI_TEST=1")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS "${name}" ENVIRONMENT "${env}")
endfunction()
