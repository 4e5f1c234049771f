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

# The default spectral printer profile "KXS.icc": a CMYK profile over our own spectral press
# model with its characterisation target embedded, written by a small generator program.
add_executable(makeKXSProfile "${PROJECT_SOURCE_DIR}/Profiling/generators/makeKXSProfile.cpp")
target_compile_options(makeKXSProfile PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeKXSProfile PRIVATE Profiling)
lumivane_generator(makeKXSProfile)
# The tile renderer makes the spectral maps of spot proofs through the copy in its resources
# folder, beside its other default profiles.
set(LUMIVANE_KXS_PROFILE "${PROJECT_BINARY_DIR}/resources/Support/Profiles/Default/KXS.icc")
set(LUMIVANE_KXS_RENDERER_PROFILE "${PROJECT_BINARY_DIR}/resources/KXS.icc")
get_filename_component(kxs_folder "${LUMIVANE_KXS_PROFILE}" DIRECTORY)
add_custom_command(
  OUTPUT "${LUMIVANE_KXS_PROFILE}" "${LUMIVANE_KXS_RENDERER_PROFILE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${kxs_folder}"
  COMMAND makeKXSProfile "${LUMIVANE_KXS_PROFILE}"
  COMMAND ${CMAKE_COMMAND} -E copy "${LUMIVANE_KXS_PROFILE}" "${LUMIVANE_KXS_RENDERER_PROFILE}"
  DEPENDS makeKXSProfile
  COMMENT "Generating the default spectral printer profile KXS.icc"
  VERBATIM)
# The built-in verification set of the measurement panel: patches of the default spectral
# profile with the Lab it gives them.
add_executable(makeVerificationSet "${PROJECT_SOURCE_DIR}/Profiling/generators/makeVerificationSet.cpp")
target_compile_options(makeVerificationSet PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeVerificationSet PRIVATE PkgConfig::LCMS2)
lumivane_generator(makeVerificationSet)
set(LUMIVANE_VERIFICATION_SET "${PROJECT_BINARY_DIR}/resources/Verification/KXS Proof Check.cie")
add_custom_command(
  OUTPUT "${LUMIVANE_VERIFICATION_SET}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/resources/Verification"
  COMMAND makeVerificationSet "${LUMIVANE_KXS_PROFILE}" "${LUMIVANE_VERIFICATION_SET}"
  DEPENDS makeVerificationSet "${LUMIVANE_KXS_PROFILE}"
  COMMENT "Generating the built-in verification set"
  VERBATIM)
add_custom_target(kxs_profile ALL DEPENDS "${LUMIVANE_KXS_PROFILE}" "${LUMIVANE_KXS_RENDERER_PROFILE}"
                  "${LUMIVANE_VERIFICATION_SET}")
install(FILES "${LUMIVANE_VERIFICATION_SET}" DESTINATION share/lumivane/Verification)
install(FILES "${LUMIVANE_KXS_PROFILE}" DESTINATION share/lumivane/Support/Profiles/Default)
install(FILES "${LUMIVANE_KXS_RENDERER_PROFILE}" DESTINATION share/lumivane)

# "DefaultDisplayProfile.icc": the display profile used when a display has none we can use.
add_executable(makeDefaultDisplayProfile "${PROJECT_SOURCE_DIR}/Profiling/generators/makeDefaultDisplayProfile.cpp")
target_compile_options(makeDefaultDisplayProfile PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeDefaultDisplayProfile PRIVATE Profiling)
lumivane_generator(makeDefaultDisplayProfile)
set(LUMIVANE_DEFAULT_DISPLAY_PROFILE "${PROJECT_BINARY_DIR}/resources/Support/Profiles/DefaultDisplayProfile.icc")
add_custom_command(
  OUTPUT "${LUMIVANE_DEFAULT_DISPLAY_PROFILE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/resources/Support/Profiles"
  COMMAND makeDefaultDisplayProfile "${LUMIVANE_DEFAULT_DISPLAY_PROFILE}"
  DEPENDS makeDefaultDisplayProfile
  COMMENT "Generating the default display profile"
  VERBATIM)
add_custom_target(default_display_profile ALL DEPENDS "${LUMIVANE_DEFAULT_DISPLAY_PROFILE}")
install(FILES "${LUMIVANE_DEFAULT_DISPLAY_PROFILE}" DESTINATION share/lumivane/Support/Profiles)

# The tile renderer's default profiles, written into the resources folder: "CGATS21_CRPC6.icc"
# (our own press model), "QOR RGB.icc", "QOR Gray.icc" and "QOR Lab.icc"; and the white
# "nosubstrate.tif".
add_executable(makeDefaultProofProfiles "${PROJECT_SOURCE_DIR}/Profiling/generators/makeDefaultProofProfiles.cpp")
target_compile_options(makeDefaultProofProfiles PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeDefaultProofProfiles PRIVATE Profiling)
lumivane_generator(makeDefaultProofProfiles)
set(LUMIVANE_PROOF_PROFILES "${PROJECT_BINARY_DIR}/resources/CGATS21_CRPC6.icc"
    "${PROJECT_BINARY_DIR}/resources/QOR RGB.icc" "${PROJECT_BINARY_DIR}/resources/QOR Gray.icc"
    "${PROJECT_BINARY_DIR}/resources/QOR Lab.icc")
add_custom_command(
  OUTPUT ${LUMIVANE_PROOF_PROFILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/resources"
  COMMAND makeDefaultProofProfiles "${PROJECT_BINARY_DIR}/resources"
  DEPENDS makeDefaultProofProfiles
  COMMENT "Generating the default proof profiles"
  VERBATIM)
add_executable(makeNoSubstrate "${PROJECT_SOURCE_DIR}/qor_viewer/generators/makeNoSubstrate.cpp")
target_compile_options(makeNoSubstrate PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeNoSubstrate PRIVATE qor_2D)
lumivane_generator(makeNoSubstrate)
set(LUMIVANE_NO_SUBSTRATE "${PROJECT_BINARY_DIR}/resources/nosubstrate.tif")
add_custom_command(
  OUTPUT "${LUMIVANE_NO_SUBSTRATE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/resources"
  COMMAND makeNoSubstrate "${LUMIVANE_NO_SUBSTRATE}"
  DEPENDS makeNoSubstrate
  COMMENT "Generating the white substrate"
  VERBATIM)
add_custom_target(proof_resources ALL DEPENDS ${LUMIVANE_PROOF_PROFILES} "${LUMIVANE_NO_SUBSTRATE}")
install(FILES ${LUMIVANE_PROOF_PROFILES} "${LUMIVANE_NO_SUBSTRATE}" DESTINATION share/lumivane)

# The effects database of the 3-D preview, "FX/Database" of the resources: the radial rotation
# table "Cache/dphongmat.out" (orders up to 100), which is read but never written at run time,
# then the shapes, environments with their maps, finishes, paper and label
# (qor_3D/generators/makeEffectsDatabase.cpp), and in "Internal/" the press profile of the
# preview, a copy of the tile programs, the plain lit program "simple" and the label's effect programs
# "combined2" and "fx" (assembler vertex programs with GLSL fragment shaders, qor_3D/programs).
set(LUMIVANE_FX_DATABASE "${PROJECT_BINARY_DIR}/resources/FX/Database")
add_executable(makeRotationTables "${PROJECT_SOURCE_DIR}/qor_3D/generators/makeRotationTables.cpp")
target_compile_options(makeRotationTables PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeRotationTables PRIVATE qor_3D)
lumivane_generator(makeRotationTables)
set(LUMIVANE_RADIAL_ROTATIONS "${LUMIVANE_FX_DATABASE}/Cache/dphongmat.out")
add_custom_command(
  OUTPUT "${LUMIVANE_RADIAL_ROTATIONS}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${LUMIVANE_FX_DATABASE}/Cache"
  COMMAND makeRotationTables "${LUMIVANE_RADIAL_ROTATIONS}"
  DEPENDS makeRotationTables
  COMMENT "Generating the radial rotation table of the effects database"
  VERBATIM)
add_custom_target(effects_rotation_tables ALL DEPENDS "${LUMIVANE_RADIAL_ROTATIONS}")

add_executable(makeEffectsDatabase "${PROJECT_SOURCE_DIR}/qor_3D/generators/makeEffectsDatabase.cpp")
target_compile_options(makeEffectsDatabase PRIVATE ${LUMIVANE_WARNINGS})
target_link_libraries(makeEffectsDatabase PRIVATE qor_3D)
lumivane_generator(makeEffectsDatabase)
set(LUMIVANE_FX_CONTENT_STAMP "${PROJECT_BINARY_DIR}/generators/effectsDatabase.stamp")
set(LUMIVANE_FX_PRESS_PROFILE "${LUMIVANE_FX_DATABASE}/Internal/QOR SWOP 2004.icc")
add_custom_command(
  OUTPUT "${LUMIVANE_FX_CONTENT_STAMP}" "${LUMIVANE_FX_PRESS_PROFILE}"
  COMMAND makeEffectsDatabase "${LUMIVANE_FX_DATABASE}" "${PROJECT_BINARY_DIR}/generators/effectsScratch"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${LUMIVANE_FX_DATABASE}/Internal"
  COMMAND makeDefaultProofProfiles --swop "${PROJECT_BINARY_DIR}/resources/CGATS21_CRPC6.icc"
          "${LUMIVANE_FX_PRESS_PROFILE}"
  COMMAND ${CMAKE_COMMAND} -E copy "${LUMIVANE_FX_PRESS_PROFILE}"
          "${LUMIVANE_FX_DATABASE}/Labels/FxLabel/PrinterProfile.icc"
  COMMAND ${CMAKE_COMMAND} -E touch "${LUMIVANE_FX_CONTENT_STAMP}"
  DEPENDS makeEffectsDatabase makeDefaultProofProfiles "${LUMIVANE_RADIAL_ROTATIONS}"
          "${PROJECT_BINARY_DIR}/resources/CGATS21_CRPC6.icc"
  COMMENT "Generating the effects database"
  VERBATIM)
add_custom_target(effects_database ALL DEPENDS "${LUMIVANE_FX_CONTENT_STAMP}")
# The 2-D views load their programs from "Internal/TileEngine" once the preview points the
# shader folder there.
add_custom_command(
  TARGET effects_database POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${PROJECT_BINARY_DIR}/resources/TileEngine"
          "${LUMIVANE_FX_DATABASE}/Internal/TileEngine"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/qor_3D/programs/simple.vs"
          "${PROJECT_SOURCE_DIR}/qor_3D/programs/simple.fp"
          "${PROJECT_SOURCE_DIR}/qor_3D/programs/combined2.vp"
          "${PROJECT_SOURCE_DIR}/qor_3D/programs/combined2_fragment.glsl"
          "${PROJECT_SOURCE_DIR}/qor_3D/programs/fx.vp"
          "${PROJECT_SOURCE_DIR}/qor_3D/programs/fx_fragment.glsl" "${LUMIVANE_FX_DATABASE}/Internal/"
  VERBATIM)
add_dependencies(effects_database tile_shaders)
install(DIRECTORY "${LUMIVANE_FX_DATABASE}" DESTINATION share/lumivane/FX)
