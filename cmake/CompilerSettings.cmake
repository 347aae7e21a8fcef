# One INTERFACE target carries the settings every library, program and test shares.
add_library(cq_settings INTERFACE)
target_compile_features(cq_settings INTERFACE cxx_std_20)
target_compile_options(cq_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast)
# Programs compile position-independent as the libraries do (-fPIC, where
# CMake gives them -fPIE), so that they take the tree's precompiled headers,
# which GCC refuses under other settings. Qt 6.4 adds -fPIC to every target
# that uses it; Qt 6.8 no longer does.
target_compile_options(cq_settings INTERFACE "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-fPIC>")
target_compile_definitions(cq_settings INTERFACE
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_KEYWORDS)
# lld links the many test programs in a fraction of the default linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld CQ_HAVE_LLD)
if(CQ_HAVE_LLD)
  target_link_options(cq_settings INTERFACE -fuse-ld=lld)
endif()

if(CQ_WARNINGS_AS_ERRORS)
  target_compile_options(cq_settings INTERFACE -Werror)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer for the whole program; every
# test program runs with them, so a report from the program's code stops the
# test and fails it. The tests' own code (a target with CQ_TEST_CODE set) is
# linked with the sanitizers' runtime but not instrumented: checking the test
# code itself found nothing and cost half of the sanitized build. The fuzz
# build carries them too.
option(CQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(cq_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(CQ_SANITIZE OR CQ_FUZZ)
  target_compile_options(cq_settings INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:CQ_TEST_CODE>>>:${cq_sanitizers}>")
  target_link_options(cq_settings INTERFACE ${cq_sanitizers})
  # Tells the program's code that it runs under the sanitizers. The tests'
  # code, which another tree may share (see SharedTestCode.cmake), asks
  # cq::test::RunsSanitized() instead.
  target_compile_definitions(cq_settings INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:CQ_TEST_CODE>>>:CQ_SANITIZED>")
endif()

# The tests' own code (CQ_TEST_CODE) may be compiled at an optimisation level
# of its own: the CI trees compile it without optimisation, which halves the
# compile of the test programs, while the program's code they exercise keeps
# the tree's level (and, in the sanitized tree, its instrumentation).
set(CQ_TEST_CODE_OPTIMIZATION "" CACHE STRING "Optimisation flag for the tests' own code (empty: the tree's own)")
if(CQ_TEST_CODE_OPTIMIZATION)
  target_compile_options(cq_settings INTERFACE
    "$<$<BOOL:$<TARGET_PROPERTY:CQ_TEST_CODE>>:${CQ_TEST_CODE_OPTIMIZATION}>")
endif()

# Adds a static library for one folder under src/ with the shared settings.
#   add_cq_library(NAME SOURCES ... [LIBS ...])
function(add_cq_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC cq_settings ${L_LIBS})
endfunction()

# The fuzz targets' build: every library also gets the fuzzer's coverage; only
# the targets themselves link the fuzzer's main.
if(CQ_FUZZ)
  target_compile_options(cq_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()
