# The layers of the system and the check that keeps dependencies pointing down.
#
# Every library made with lumivane_library belongs to one layer, given by its folder (one
# folder, one library; the page side's build of the bridge is the same library built a
# second time, in the same folder and layer). A library may link only
# libraries of its own layer or of lower ones, and may include (in its sources and its
# headers) only headers of libraries it links, directly or through others, or of
# header-only folders of its own layer or lower ones. The check runs when the build is
# configured and stops it, naming each offending include or link.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)   # run by the test (see the end of the file)
endif()

# lumivane_layer(<layer> FOLDERS <folders...>)
# Layers are declared lowest first. "platform/*" stands for every folder below platform/
# that no layer declared before names itself.
macro(lumivane_layer layer)
  cmake_parse_arguments(LAYER_ARG "" "" "FOLDERS" ${ARGN})
  list(APPEND LUMIVANE_LAYERS ${layer})
  foreach(folder ${LAYER_ARG_FOLDERS})
    list(APPEND LUMIVANE_LAYER_FOLDERS "${folder}")
    set("LUMIVANE_FOLDER_LAYER_${folder}" ${layer})
  endforeach()
endmacro()

set(LUMIVANE_LAYERS "")
set(LUMIVANE_LAYER_FOLDERS "")
# The stand-ins the foundation builds on: Memory Manager blocks and the tick clock, the
# alert sound.
lumivane_layer(platform FOLDERS platform/macmemory platform/alertsound)
# Files, paths, logs, tasks, XML, Base64; the UU core classes and plug-ins; the digest tool.
lumivane_layer(foundation FOLDERS foundation foundation/UniversalUtilities foundation/Plugins
                                  tools/hashling)
# The desktop: the other platform stand-ins (X11 screens, FLTK dialogs, the main loop, the
# browser, the credential store), which may use the foundation, and the desktop's
# services over them (screens, alerts, the open panel, the main-loop pass).
lumivane_layer(desktop FOLDERS "platform/*" foundation/desktop)
# Colour science and colour management, and the UU classes built on them.
lumivane_layer(Profiling FOLDERS Profiling foundation/UniversalUtilities/color)
# Device plug-ins: instruments and monitors over the plug-in framework, colour science and
# the X screens' gamma ramps; the displays' database and the viewing booths; the display
# calibration engine, its device layer and the calibrator over them, which the shell and
# the viewer drive.
lumivane_layer(devices FOLDERS QOR_Instruments QOR_Monitors QOR_Display QOR_Display/booths
                                QOR_CalSDK QOR_CalSDK/src QOR_CalSDK/reports)
# The viewer runtime's core: the part of a layer master that the runtime host drives, the
# UI timers, the run flags, and the hooks through which the parts below the shell ask the
# runtime host and the shell above them (an instance's viewer and viewport, the session's
# administrator right, the server's colour sortings). The host fills them.
lumivane_layer(runtime FOLDERS app/runtime)
# Images and drawing, and the UI toolkit over them, which knows the shell only through
# the runtime's hooks. The CxF reader builds display swatches by looking colours up in
# pixel images (qor_2D), so it sits here rather than with the rest of Profiling.
lumivane_layer(qor FOLDERS qor_overdraw qor_2D qor_tile qor_3D Profiling/CxF)
# The proof-server client, the shell with the viewer runtime host (qorViewerInstance), and
# the page side of the bridge.
lumivane_layer(shell FOLDERS server app app/bridge helper)
# The viewer, and the floating widgets, whose base asks the runtime host and the
# proof-server client. The viewer's notes and thumbnail descriptions are its own
# (viewer/notes, viewer/images), not the toolkit's. The 3-D object view (viewer/fx) calls the
# layout, the image items' stepper and the viewer, so it lives here and not in qor_viewer.
lumivane_layer(viewer FOLDERS qor_viewer viewer viewer/fx "viewer/*" widgets)

# Headers whose inline parts are used by libraries that do not link their library: only
# the layer rule holds for them.
# - The page side of the browser (webExtensionLayer) carries the process messages whose
#   types are inline in the browser layer's header; it must not link the browser side,
#   which runs in the other process; both sides escape the fields of a page request the
#   same way, and read the values of a process message the same way.
set(LUMIVANE_INLINE_HEADERS platform/webkit/cefLayer.h platform/webkit/pageRequestFields.h
    platform/webkit/processMessageValues.h)

# The layer of a folder (relative to the source root) into <out>; empty when unplaced.
function(lumivane_folder_layer folder out)
  set(found "")
  foreach(entry ${LUMIVANE_LAYER_FOLDERS})
    if(entry STREQUAL folder)
      set(found "${LUMIVANE_FOLDER_LAYER_${entry}}")
      break()
    endif()
    if(entry MATCHES "^(.*)/\\*$")
      string(LENGTH "${CMAKE_MATCH_1}/" prefix_length)
      string(SUBSTRING "${folder}/" 0 ${prefix_length} head)
      if(head STREQUAL "${CMAKE_MATCH_1}/" AND NOT folder STREQUAL CMAKE_MATCH_1)
        set(found "${LUMIVANE_FOLDER_LAYER_${entry}}")
        break()
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(lumivane_check_layers)
  get_property(libs GLOBAL PROPERTY LUMIVANE_LIBRARIES)
  set(problems "")
  set(root "${PROJECT_SOURCE_DIR}")

  # Each library's layer (by position) and folder.
  foreach(lib ${libs})
    get_target_property(dir ${lib} SOURCE_DIR)
    file(RELATIVE_PATH folder "${root}" "${dir}")
    set(folder_${lib} "${folder}")
    lumivane_folder_layer("${folder}" layer)
    if(layer STREQUAL "")
      list(APPEND problems
           "library ${lib} (folder ${folder}) has no layer: place it in cmake/LumivaneLayers.cmake")
      continue()
    endif()
    set(layername_${lib} ${layer})
    list(FIND LUMIVANE_LAYERS ${layer} rank_${lib})
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Layer check:\n  ${text}")
  endif()

  # Which library owns which file: its sources, the header beside each source, and the
  # header-only files of its folder.
  foreach(lib ${libs})
    get_target_property(srcs ${lib} SOURCES)
    set(files_${lib} "")
    foreach(src ${srcs})
      if(NOT IS_ABSOLUTE "${src}")
        set(src "${root}/${folder_${lib}}/${src}")
      endif()
      file(RELATIVE_PATH rel "${root}" "${src}")
      list(APPEND files_${lib} "${rel}")
      list(APPEND "owners_${rel}" ${lib})
      string(REGEX REPLACE "\\.(cpp|c)$" ".h" header "${rel}")
      if(NOT header STREQUAL rel AND EXISTS "${root}/${header}")
        list(APPEND files_${lib} "${header}")
        list(APPEND "owners_${header}" ${lib})
      endif()
    endforeach()
  endforeach()
  foreach(lib ${libs})
    file(GLOB headers RELATIVE "${root}" "${root}/${folder_${lib}}/*.h")
    foreach(header ${headers})
      set(owned FALSE)
      foreach(other ${libs})
        if(header IN_LIST "files_${other}")
          set(owned TRUE)
        endif()
      endforeach()
      if(NOT owned)
        list(APPEND files_${lib} "${header}")
        list(APPEND "owners_${header}" ${lib})
      endif()
    endforeach()
  endforeach()

  # Links: only to the same layer or lower ones. Then everything each library reaches.
  foreach(lib ${libs})
    get_target_property(deps ${lib} LINK_LIBRARIES)
    set(direct_${lib} "")
    foreach(dep ${deps})
      if(dep IN_LIST libs)
        list(APPEND direct_${lib} ${dep})
        if(rank_${dep} GREATER rank_${lib})
          list(APPEND problems "${lib} (${layername_${lib}}) links ${dep} (${layername_${dep}}), a higher layer")
        endif()
      endif()
    endforeach()
  endforeach()
  foreach(lib ${libs})
    set(reach "")
    set(queue ${direct_${lib}})
    while(queue)
      list(POP_FRONT queue dep)
      if(NOT dep IN_LIST reach)
        list(APPEND reach ${dep})
        list(APPEND queue ${direct_${dep}})
      endif()
    endwhile()
    set(reach_${lib} ${reach})
  endforeach()

  # What the include scan needs, kept for the test that repeats it after sources change
  # (a new include does not make the build configure again).
  set(table "set(root \"${root}\")\nset(libs \"${libs}\")\n")
  foreach(lib ${libs})
    list(REMOVE_DUPLICATES files_${lib})
    foreach(var files_${lib} reach_${lib} rank_${lib} layername_${lib})
      string(APPEND table "set(${var} \"${${var}}\")\n")
    endforeach()
    foreach(rel ${files_${lib}})
      string(APPEND table "set(\"owners_${rel}\" \"${owners_${rel}}\")\n")
    endforeach()
  endforeach()
  file(WRITE "${PROJECT_BINARY_DIR}/layers/layerTable.cmake" "${table}")

  lumivane_scan_includes()
  lumivane_report_layers()
endfunction()

# Includes: quoted includes that name a file of the source tree, in every file each
# library owns. Adds to `problems`.
macro(lumivane_scan_includes)
  foreach(lib ${libs})
    list(REMOVE_DUPLICATES files_${lib})
    foreach(rel ${files_${lib}})
      if(NOT EXISTS "${root}/${rel}")
        continue()   # gone since the build was configured; configuring again re-reads the folder
      endif()
      file(STRINGS "${root}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${lines})
        if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
          continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        if(NOT EXISTS "${root}/${included}" OR IS_DIRECTORY "${root}/${included}")
          continue()   # a system or generated header
        endif()
        set(owners ${owners_${included}})
        if(included IN_LIST LUMIVANE_INLINE_HEADERS)
          set(owners "")
        endif()
        if(NOT owners)
          get_filename_component(dir "${included}" DIRECTORY)
          lumivane_folder_layer("${dir}" layer)
          list(FIND LUMIVANE_LAYERS "${layer}" rank)
          if(layer STREQUAL "" OR rank GREATER rank_${lib})
            if(layer STREQUAL "")
              set(layer "no layer")
            endif()
            list(APPEND problems "${rel} (${lib}, ${layername_${lib}}) includes ${included} (${layer})")
          endif()
          continue()
        endif()
        set(reached FALSE)
        foreach(owner ${owners})
          if(owner STREQUAL lib OR owner IN_LIST reach_${lib})
            set(reached TRUE)
          endif()
        endforeach()
        if(reached)
          continue()
        endif()
        list(GET owners 0 owner)
        if(rank_${owner} GREATER rank_${lib})
          list(APPEND problems
               "${rel} (${lib}, ${layername_${lib}}) includes ${included} (${owner}, ${layername_${owner}}), a higher layer")
        else()
          list(APPEND problems
               "${rel} (${lib}) includes ${included} of ${owner}, which ${lib} does not link")
        endif()
      endforeach()
    endforeach()
  endforeach()
endmacro()

macro(lumivane_report_layers)
  if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Layer check: dependencies must point down the layers "
                        "(cmake/LumivaneLayers.cmake):\n  ${text}")
  endif()
  list(LENGTH libs count)
  message(STATUS "Layer check: ${count} libraries, every include and link points down")
endmacro()

# The test's form: cmake -DLUMIVANE_LAYER_TABLE=<build>/layers/layerTable.cmake -P <this file>
if(CMAKE_SCRIPT_MODE_FILE AND LUMIVANE_LAYER_TABLE)
  include("${LUMIVANE_LAYER_TABLE}")
  set(problems "")
  lumivane_scan_includes()
  lumivane_report_layers()
endif()
