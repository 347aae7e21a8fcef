# Precompiled headers shared by every target of a tree: Qt and the standard
# library cost most of each file's compile time, so they are parsed once per
# tree (once for the program's code, once more with GoogleTest for the tests)
# and reused by every library, program and test.
#
# GCC takes a precompiled header only where the macros it looked at are
# defined alike, so the headers are made with the shared settings and the
# Qt core target's definitions alone; the definitions that differ between
# targets (QT_WIDGETS_LIB, QT_TESTCASE_BUILDDIR, paths of fixtures) are not
# looked at by these headers. QTest stays out: it reads the per-target
# QT_TESTCASE_* definitions. -Winvalid-pch says so when a header is not
# taken, and fails the warnings-as-errors build, so a slow build shows.
option(CQ_PRECOMPILED_HEADERS "Share precompiled Qt and standard headers across the targets" ON)

set(cq_pch_common
  <QString> <QStringList> <QList> <QHash> <QSet> <QByteArray> <QVariant> <QPointer>
  <QDate> <QDateTime> <QLocale> <QRegularExpression> <QUrl> <QTimer>
  <QDir> <QFile> <QFileInfo> <QTemporaryDir> <QCoreApplication>
  <QApplication> <QWidget> <QPushButton> <QLineEdit> <QLabel> <QComboBox> <QCheckBox>
  <QFrame> <QHeaderView> <QPainter> <QKeyEvent> <QMouseEvent> <QCloseEvent> <QProgressBar>
  <algorithm> <array> <cmath> <functional> <memory> <optional> <vector>)

if(CQ_PRECOMPILED_HEADERS)
  set(qt_includes
    "$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>"
    "$<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>"
    "$<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>")
  # Every target that takes a header can find what it names, even where the
  # header is not taken and is read as text instead.
  target_include_directories(cq_settings SYSTEM INTERFACE ${qt_includes})
  target_compile_options(cq_settings INTERFACE -Winvalid-pch)

  add_library(cq_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch/anchor.cpp")
  target_link_libraries(cq_pch PRIVATE cq_settings Qt6::Core)
  target_precompile_headers(cq_pch PRIVATE ${cq_pch_common})

  # A tree that links the tests' code of another one (CQ_TEST_CODE_FROM)
  # compiles none of it.
  if(CQ_BUILD_TESTS AND NOT CQ_TEST_CODE_FROM)
    add_library(cq_pch_tests OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch/anchor.cpp")
    target_link_libraries(cq_pch_tests PRIVATE cq_settings Qt6::Core GTest::gtest GTest::gmock)
    set_property(TARGET cq_pch_tests PROPERTY CQ_TEST_CODE ON)
    target_precompile_headers(cq_pch_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${cq_pch_common})
  endif()
endif()

# Lets a target reuse the tree's precompiled headers (the tests' set when
# TESTS is given, where the tree has them).
function(cq_use_pch target)
  cmake_parse_arguments(P "TESTS" "" "" ${ARGN})
  if(NOT CQ_PRECOMPILED_HEADERS OR (P_TESTS AND NOT TARGET cq_pch_tests))
    return()
  endif()
  if(P_TESTS)
    target_precompile_headers(${target} REUSE_FROM cq_pch_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM cq_pch)
  endif()
endfunction()
