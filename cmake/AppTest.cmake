# Registers one GoogleTest program with CTest.
#   add_app_test(NAME SOURCES ... [LIBS ...] [GUI] [TIMEOUT seconds] [BESIDE_PROGRAM])
# BESIDE_PROGRAM: the tests write files beside the program (shared by every
# process of it), so they run one at a time.
# SCREEN WIDTHxHEIGHT: the offscreen platform's one screen has this size
# instead of its own 800x600.
# Every test process runs with its own temporary HOME and XDG folders (see
# tests/support/test_main.cpp) and with the offscreen Qt platform.
function(add_app_test name)
  cmake_parse_arguments(T "GUI;BESIDE_PROGRAM" "TIMEOUT;SCREEN" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE cq_settings cq_test_support ${T_LIBS})
  set(env "QT_QPA_PLATFORM=offscreen")
  if(T_SCREEN)
    string(REGEX MATCH "^([0-9]+)x([0-9]+)$" size "${T_SCREEN}")
    if(NOT size)
      message(FATAL_ERROR "${name}: SCREEN takes WIDTHxHEIGHT, not ${T_SCREEN}")
    endif()
    set(screens "${CMAKE_CURRENT_BINARY_DIR}/${name}_screens.json")
    file(WRITE "${screens}" "{ \"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": true, \"screens\": [ { \"name\": \"OffscreenScreen\", \"x\": 0, \"y\": 0, \"width\": ${CMAKE_MATCH_1}, \"height\": ${CMAKE_MATCH_2}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
    set(env "QT_QPA_PLATFORM=offscreen:configfile=${screens}")
  endif()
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
