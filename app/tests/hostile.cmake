# The real program on hostile packages, and the start-up defences (included by
# app/CMakeLists.txt). The test runs norvale-setup, natively and under Wine.
if(NV_TESTS AND NV_RUN_TESTS AND TARGET nv_test_installer)
  add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup_probe.cpp)
  nv_add_gtest(hostile_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostile_test.cpp LIBS nv_platform nv_zipwriter DESKTOP)
  if(TARGET hostile_test)
    add_dependencies(hostile_test norvale-setup nv_test_installer startup_probe)
    target_compile_definitions(hostile_test PRIVATE
      NV_SETUP_PROGRAM="$<TARGET_FILE:norvale-setup>"
      NV_TEST_INSTALLER="$<TARGET_FILE:nv_test_installer>"
      NV_STARTUP_PROBE="$<TARGET_FILE:startup_probe>"
      NV_TEST_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    if(WIN32)
      # A riched32.dll of our own, to plant beside the program.
      add_library(decoy_riched32 SHARED ${CMAKE_CURRENT_LIST_DIR}/decoy_riched32.cpp)
      set_target_properties(decoy_riched32 PROPERTIES OUTPUT_NAME riched32 PREFIX ""
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/decoy)
      add_dependencies(hostile_test decoy_riched32 dialog_driver)
      target_compile_definitions(hostile_test PRIVATE
        NV_DECOY_DLL="$<TARGET_FILE:decoy_riched32>"
        NV_DIALOG_DRIVER="$<TARGET_FILE:dialog_driver>")
    endif()
  endif()
endif()
