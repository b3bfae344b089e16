# Tests of the main, package contents and license dialogs (included by ui/CMakeLists.txt).
nv_add_gtest(ui_model_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialog_model_test.cpp LIBS nv_ui nv_zipwriter)
