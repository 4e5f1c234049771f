# The pictures of the overlay layers that no package provides, drawn at build time into the
# build tree's resources folder below "assets" and installed with the other resources.

# The display-number pictures "1.tif" to "6.tif" that identify each display.
add_executable(makeDisplayNumbers "${PROJECT_SOURCE_DIR}/qor_2D/generators/makeDisplayNumbers.cpp")
target_compile_options(makeDisplayNumbers PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeDisplayNumbers PRIVATE qor_2D)
lumivane_generator(makeDisplayNumbers)
set(LUMIVANE_ASSETS "${PROJECT_BINARY_DIR}/resources/assets")
set(LUMIVANE_DISPLAY_NUMBERS "")
foreach(n 1 2 3 4 5 6)
  list(APPEND LUMIVANE_DISPLAY_NUMBERS "${LUMIVANE_ASSETS}/${n}.tif")
endforeach()
add_custom_command(
  OUTPUT ${LUMIVANE_DISPLAY_NUMBERS}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${LUMIVANE_ASSETS}"
  COMMAND makeDisplayNumbers "${LUMIVANE_ASSETS}"
  DEPENDS makeDisplayNumbers
  COMMENT "Drawing the display-number pictures"
  VERBATIM)
add_custom_target(display_number_pictures ALL DEPENDS ${LUMIVANE_DISPLAY_NUMBERS})
install(FILES ${LUMIVANE_DISPLAY_NUMBERS} DESTINATION share/lumivane/assets)
