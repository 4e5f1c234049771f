# Data the program ships that no package provides, generated at build time into the build
# tree's resources folder (where the resources root points in a build tree) and installed
# below <prefix>/share/lumivane.

# The spot reference table behind channel-name lookups, from our own colour list.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(LUMIVANE_SPOT_REFERENCE "${PROJECT_BINARY_DIR}/resources/Verification/Spot_PANTONE_Ref.txt")
add_custom_command(
  OUTPUT "${LUMIVANE_SPOT_REFERENCE}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/scripts/make-spot-reference.py"
          "${PROJECT_SOURCE_DIR}/scripts/spot-reference-colours.txt" "${LUMIVANE_SPOT_REFERENCE}"
  DEPENDS "${PROJECT_SOURCE_DIR}/scripts/make-spot-reference.py"
          "${PROJECT_SOURCE_DIR}/scripts/spot-reference-colours.txt"
  COMMENT "Generating the spot reference table"
  VERBATIM)
add_custom_target(spot_reference_table ALL DEPENDS "${LUMIVANE_SPOT_REFERENCE}")
install(FILES "${LUMIVANE_SPOT_REFERENCE}" DESTINATION share/lumivane/Verification)
