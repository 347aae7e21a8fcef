# Registers one GoogleTest program with CTest.
#   add_app_test(NAME SOURCES ... [LIBS ...] [GUI] [TIMEOUT seconds] [BESIDE_PROGRAM])
# BESIDE_PROGRAM: the tests write files beside the program (shared by every
# process of it), so they run one at a time.
# Every test process runs with its own temporary HOME and XDG folders (see
# tests/support/test_main.cpp) and with the offscreen Qt platform.
function(add_app_test name)
  cmake_parse_arguments(T "GUI;BESIDE_PROGRAM" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE cq_settings cq_test_support ${T_LIBS})
  set(env "QT_QPA_PLATFORM=offscreen")
  if(T_GUI)
    list(APPEND env "CQ_GUI_TEST=1")
  endif()
  set(lock)
  if(T_BESIDE_PROGRAM)
    set(lock RESOURCE_LOCK "${name}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${name}" ${lock} ENVIRONMENT "${env}")
endfunction()
