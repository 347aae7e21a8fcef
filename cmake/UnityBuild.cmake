# Unity builds for the CI trees: each target's files are compiled in batches,
# so the headers and the inline code they share are parsed, generated and
# (in the sanitized tree) instrumented once per batch instead of once per file.
# A file that keeps helpers of its own under a name another file of the same
# target uses as well is listed below and compiled alone; so is the tests'
# main, which a child program of the tests (with a main of its own) must not
# pull in with the rest of its batch.
option(CQ_UNITY_BUILD "Compile each target's files in batches" OFF)
if(CQ_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
  # Fixtures in unnamed namespaces are reached through an included file in a
  # batch, which this warning takes for a header.
  target_compile_options(cq_settings INTERFACE -Wno-subobject-linkage)
endif()

set(cq_unity_alone
  src/checks/CalibrateChecksWindow.cpp
  src/checks/PrintChecksWindow.cpp
  src/currencies/CurrencyWindow.cpp
  src/editors/BulkWindow.cpp
  src/editors/CategoryWindow.cpp
  src/editors/PayeeInfoWindow.cpp
  src/editors/PayeeWindow.cpp
  src/entry/EditSplitWindow.cpp
  src/importexport/assistants/ImportCsvWindow.cpp
  src/importexport/assistants/ImportOfxWindow.cpp
  src/importexport/assistants/ImportQifWindow.cpp
  src/investments/PortfolioWindows.cpp
  src/online/billpay/OnlineBillPayPayeeWindow.cpp
  src/online/billpay/OnlineBillPayPaymentWindow.cpp
  src/online/directconnect/DirectConnectWindow.cpp
  src/platform/ofxkit/OfxBillPayment.cpp
  src/store/Currencies.cpp
  src/store/Lookups.cpp
  src/store/RecordMaintenance.cpp
  src/store/SchemaMigration.cpp
  src/store/lifecycle/Archive.cpp
  src/ui/mainwindow/RegisterBalances.cpp
  src/ui/mainwindow/RegisterCommands.cpp
  tests/investments/InvestmentStoreTest.cpp
  tests/online/billpay/BillPayListsTest.cpp
  tests/support/test_main.cpp
  tests/store/lifecycle/WizardWindowTest.cpp
  tests/ui/toolkit/DialogBasesTest.cpp
  tests/ui/toolkit/InlineEditorsTest.cpp
  tests/ui/toolkit/UIHelpersOpenersTest.cpp
)

function(cq_keep_out_of_unity target)
  if(NOT CQ_UNITY_BUILD)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    if(relative IN_LIST cq_unity_alone)
      set_source_files_properties("${path}" DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
