# Fault injection over an extraction, a package load and a silent installation: the test
# links the platform objects that carry the seam (platform/fault_injection.cmake).
if(TARGET nv_platform_faults)
  nv_add_gtest(fault_injection_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault_injection_test.cpp $<TARGET_OBJECTS:nv_platform_faults>
    LIBS nv_install nv_zipwriter)
  if(TARGET fault_injection_test)
    add_dependencies(fault_injection_test nv_test_installer)
    target_compile_definitions(fault_injection_test PRIVATE NV_TEST_INSTALLER="$<TARGET_FILE:nv_test_installer>"
      NV_TEST_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  endif()
endif()
