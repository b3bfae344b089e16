# The platform layer with the fault-injection seam (fault_injection.h), for tests only. A
# test lists these objects among its sources: objects on the link line come before every
# library, so they stand in for the file, folder and process operations of nv_platform,
# which the program itself keeps free of the seam.
if(NV_TESTS)
  add_library(nv_platform_faults OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/fault_injection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/${NV_PLATFORM_DIR}/files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/${NV_PLATFORM_DIR}/folders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/${NV_PLATFORM_DIR}/process.cpp
  )
  target_compile_definitions(nv_platform_faults PRIVATE NV_FAULT_INJECTION)
endif()
