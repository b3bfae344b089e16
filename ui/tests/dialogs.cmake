# Tests of the main, package contents and license dialogs (included by ui/CMakeLists.txt).
nv_add_gtest(ui_model_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialog_model_test.cpp LIBS nv_ui nv_zipwriter)

if(WIN32)
  nv_add_gtest(ui_dialogs_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/main_dialog_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/contents_dialog_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/license_dialog_test.cpp $<TARGET_OBJECTS:nv_resources>
    LIBS nv_ui nv_zipwriter DESKTOP)
  if(NV_RUN_TESTS AND TARGET ui_dialogs_test)
    # The same dialogs under a Japanese system locale: Japanese templates and strings, code
    # page 932 for the license text and the double-byte name.
    add_test(NAME ui_dialogs_japanese COMMAND ui_dialogs_test)
    set_tests_properties(ui_dialogs_japanese PROPERTIES
      ENVIRONMENT "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8;LOCPATH=${NV_LOCALE_DIR}" RESOURCE_LOCK desktop)
  endif()
endif()

# The packages of the main dialog's end-to-end run and of scripts/screenshots, and the
# progress dialog on its own for its picture.
if(WIN32 AND NV_TESTS)
  add_executable(make_ui_package ${CMAKE_CURRENT_SOURCE_DIR}/tests/make_ui_package.cpp)
  target_link_libraries(make_ui_package PRIVATE nv_zipwriter)
  add_executable(show_progress ${CMAKE_CURRENT_SOURCE_DIR}/tests/show_progress.cpp $<TARGET_OBJECTS:nv_resources>)
  target_link_libraries(show_progress PRIVATE nv_ui)
  # The real program, driven by key presses: Install, decline, Install, accept; the test
  # installation program runs and the program ends with its code translated. The key
  # driver is built with the program (app/).
  if(NV_RUN_TESTS AND TARGET nv_test_installer AND NOT "app" IN_LIST NV_SKIP)
    add_test(NAME main_dialog_e2e_wine
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/main_dialog_e2e.sh $<TARGET_FILE:norvale-setup>
                     $<TARGET_FILE:make_ui_package> $<TARGET_FILE:nv_test_installer> $<TARGET_FILE:dialog_driver>)
    set_tests_properties(main_dialog_e2e_wine PROPERTIES ENVIRONMENT "LANG=C;LC_ALL=C" RESOURCE_LOCK desktop)
  endif()
endif()
