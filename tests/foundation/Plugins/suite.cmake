# A plug-in library as a bundle holds it: built as a loadable module beside the tests,
# loaded by the manager's tests through dlopen.
if(TARGET Plugins AND NOT TARGET lumivane_test_plugin)
  add_library(lumivane_test_plugin MODULE
    "${CMAKE_CURRENT_LIST_DIR}/module/testPluginModule.cpp")
  target_compile_options(lumivane_test_plugin PRIVATE ${LUMIVANE_WARNINGS})
  target_link_libraries(lumivane_test_plugin PRIVATE Plugins)
  set_target_properties(lumivane_test_plugin PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin" PREFIX "" OUTPUT_NAME "TestPlugin")
endif()
set(SUITE_BUILD_DEPENDS lumivane_test_plugin)
