# The tests' own code (every target under tests/, CQ_TEST_CODE) is compiled
# alike in the CI tree and in the sanitized tree: without instrumentation and
# at CQ_TEST_CODE_OPTIMIZATION. So each test target's own files are compiled
# as an object library of their own, <target>_own, whose objects the target
# takes (the list of them in test-code/<target>_own.objects of the tree),
# while the files of the program that a test compiles in (under src/ or
# fuzz/) stay in the target itself.
#
# A tree configured with CQ_TEST_CODE_FROM set to a CI tree of the same
# sources (configured first; .ci/run has built it) takes that tree's objects
# instead of compiling them again, half of the sanitized tree's compile; it
# has the other tree build them where they are missing or out of date. Everything of
# the program (every library under src/, the tools, the child programs' use of
# them, the files of the program a test compiles in) is still compiled and
# instrumented by the tree itself. What differs between trees for the tests'
# code is compiled by each tree for itself (tests/support/TestTree.cpp): the
# programs a test starts are named by their path below the tree's top and
# found through cq::test::BuiltProgram(), and a test asks
# cq::test::RunsSanitized() rather than a definition.
#
# Shared objects differ from the tree's own in what the build type adds to the
# tests' code (NDEBUG and QT_NO_DEBUG: asserts inside the tests' own code and
# inside inline Qt code they instantiate); the program's code keeps its own.
set(CQ_TEST_CODE_FROM "" CACHE PATH
  "A CI tree of the same sources, configured first, whose compiled test code this tree links instead of compiling it")

if(CQ_TEST_CODE_FROM)
  if(NOT EXISTS "${CQ_TEST_CODE_FROM}/CMakeCache.txt")
    message(FATAL_ERROR "CQ_TEST_CODE_FROM: ${CQ_TEST_CODE_FROM} is not a configured build tree")
  endif()
  load_cache("${CQ_TEST_CODE_FROM}" READ_WITH_PREFIX from_
    CMAKE_HOME_DIRECTORY CQ_TEST_CODE_OPTIMIZATION CQ_TEST_CODE_FROM)
  if(NOT from_CMAKE_HOME_DIRECTORY STREQUAL PROJECT_SOURCE_DIR)
    message(FATAL_ERROR "CQ_TEST_CODE_FROM: ${CQ_TEST_CODE_FROM} was made from ${from_CMAKE_HOME_DIRECTORY}, "
                        "not from these sources (${PROJECT_SOURCE_DIR})")
  endif()
  if(from_CQ_TEST_CODE_FROM)
    message(FATAL_ERROR "CQ_TEST_CODE_FROM: ${CQ_TEST_CODE_FROM} takes its own test code from another tree")
  endif()
  if(NOT from_CQ_TEST_CODE_OPTIMIZATION STREQUAL CQ_TEST_CODE_OPTIMIZATION)
    message(FATAL_ERROR "CQ_TEST_CODE_FROM: ${CQ_TEST_CODE_FROM} compiles the tests' code with "
                        "'${from_CQ_TEST_CODE_OPTIMIZATION}', this tree with '${CQ_TEST_CODE_OPTIMIZATION}'")
  endif()
  if(NOT CQ_BUILD_TESTS)
    message(FATAL_ERROR "CQ_TEST_CODE_FROM is for a tree that builds the tests")
  endif()
elseif(CQ_BUILD_TESTS)
  # Every <target>_own library of the tree, for a tree that links them.
  add_custom_target(cq_test_code)
endif()

# With CQ_TEST_CODE_FROM, the other tree's test code is brought up to date
# before a test program links it (a no-op when that tree is built), so an
# edited test never links its old code here. Called once every test target
# is shared, as the objects it may renew are named to the build.
function(cq_test_code_from_other_tree)
  if(NOT CQ_TEST_CODE_FROM)
    return()
  endif()
  get_property(objects GLOBAL PROPERTY CQ_TEST_CODE_OBJECTS)
  add_custom_target(cq_test_code_from
    COMMAND "${CMAKE_COMMAND}" --build "${CQ_TEST_CODE_FROM}" --target cq_test_code
    BYPRODUCTS ${objects}
    COMMENT "Bringing the tests' code of ${CQ_TEST_CODE_FROM} up to date"
    VERBATIM)
endfunction()

# Moves the tests' own files of a test target into <target>_own (or, with
# CQ_TEST_CODE_FROM, takes the other tree's objects of them), leaving the
# program's files in the target. Called once per test target from the
# top-level CMakeLists.txt, with whether the target takes the tests'
# precompiled headers. A target without files of the tests' own is left as it is.
function(cq_share_test_code target use_pch)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(own)
  set(program)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      list(APPEND program "${source}")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
    if(path MATCHES "^${PROJECT_SOURCE_DIR}/(src|fuzz)/")
      list(APPEND program "${source}")
    else()
      list(APPEND own "${path}")
    endif()
  endforeach()
  if(NOT own MATCHES "\\.(cpp|cc|cxx)(;|$)")
    return()
  endif()

  # What the target links, but for an object library: its objects go into the
  # target itself (once), its usage requirements to the tests' files too.
  get_target_property(target_links ${target} LINK_LIBRARIES)
  set(links)
  set(object_libraries)
  foreach(link IN LISTS target_links)
    if(TARGET "${link}")
      get_target_property(link_type ${link} TYPE)
      if(link_type STREQUAL "OBJECT_LIBRARY")
        list(APPEND object_libraries ${link})
        get_target_property(below ${link} INTERFACE_LINK_LIBRARIES)
        if(below)
          list(APPEND links ${below})
        endif()
        continue()
      endif()
    endif()
    list(APPEND links "${link}")
  endforeach()
  set(name ${target}_own)
  set(list "test-code/${name}.objects")
  if(CQ_TEST_CODE_FROM)
    if(NOT EXISTS "${CQ_TEST_CODE_FROM}/${list}")
      message(FATAL_ERROR "CQ_TEST_CODE_FROM: ${CQ_TEST_CODE_FROM}/${list} is missing; "
                          "configure ${CQ_TEST_CODE_FROM} first")
    endif()
    file(STRINGS "${CQ_TEST_CODE_FROM}/${list}" objects)
    add_library(${name} OBJECT IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_OBJECTS "${objects}")
    set_property(GLOBAL APPEND PROPERTY CQ_TEST_CODE_OBJECTS "${objects}")
    add_dependencies(${target} cq_test_code_from)
  else()
    add_library(${name} OBJECT ${own})
    target_link_libraries(${name} PRIVATE ${links})
    foreach(property IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS AUTOMOC AUTOUIC AUTORCC
                              AUTOMOC_MACRO_NAMES)
      get_target_property(value ${target} ${property})
      if(NOT value STREQUAL "value-NOTFOUND")
        set_property(TARGET ${name} PROPERTY ${property} "${value}")
      endif()
    endforeach()
    foreach(library IN LISTS object_libraries)
      target_include_directories(${name} PRIVATE "$<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>")
      target_compile_definitions(${name} PRIVATE "$<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>")
      target_compile_options(${name} PRIVATE "$<TARGET_PROPERTY:${library},INTERFACE_COMPILE_OPTIONS>")
    endforeach()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_target_properties(${name} PROPERTIES CQ_TEST_CODE ON QT_TESTCASE_BUILDDIR "${binary_dir}")
    cq_autogen_only_where_needed(${name})
    cq_keep_out_of_unity(${name})
    if(use_pch)
      cq_use_pch(${name} TESTS)
    endif()
    # The objects' list, for a tree that links them.
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/${list}" CONTENT "$<JOIN:$<TARGET_OBJECTS:${name}>,\n>\n")
    add_dependencies(cq_test_code ${name})
  endif()

  # The target keeps the program's files and takes the objects of its own
  # (a program also what this tree compiles of the tests' code for itself, TestTree.cpp).
  list(APPEND program "$<TARGET_OBJECTS:${name}>")
  if(type STREQUAL "EXECUTABLE")
    list(APPEND program "$<TARGET_OBJECTS:cq_test_tree>")
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES "${program}")
  set_property(TARGET ${target} PROPERTY LINKER_LANGUAGE CXX)
endfunction()
