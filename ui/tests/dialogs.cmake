# Tests of the main, package contents and license dialogs (included by ui/CMakeLists.txt).
nv_add_gtest(ui_model_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialog_model_test.cpp LIBS nv_ui nv_zipwriter)

if(WIN32)
  nv_add_gtest(ui_dialogs_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/main_dialog_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/contents_dialog_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/license_dialog_test.cpp $<TARGET_OBJECTS:nv_resources>
    LIBS nv_ui nv_zipwriter)
  if(NV_RUN_TESTS AND TARGET ui_dialogs_test)
    # The same dialogs under a Japanese system locale: Japanese templates and strings, code
    # page 932 for the license text and the double-byte name.
    add_test(NAME ui_dialogs_japanese COMMAND ui_dialogs_test)
    set_tests_properties(ui_dialogs_japanese PROPERTIES
      ENVIRONMENT "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8;LOCPATH=${NV_LOCALE_DIR}")
  endif()
endif()
