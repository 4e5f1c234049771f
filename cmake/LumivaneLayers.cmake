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

# lumivane_sublayer(<library folder> <sub-layer> [APART] FOLDERS <folders...>)
# One library's sub-folders may be layered too, lowest first. A file in one of them may
# include headers of its own sub-layer and of lower ones; in an APART sub-layer, of its own
# folder only, so the folders beside each other meet only through a lower sub-layer. Every
# sub-folder (below the library's folder) that a file includes from or into must be placed.
macro(lumivane_sublayer root sublayer)
  cmake_parse_arguments(SUBLAYER_ARG "APART" "" "FOLDERS" ${ARGN})
  if(NOT "${root}" IN_LIST LUMIVANE_SUBLAYER_ROOTS)
    list(APPEND LUMIVANE_SUBLAYER_ROOTS "${root}")
    set("LUMIVANE_SUBLAYER_COUNT_${root}" 0)
  endif()
  foreach(folder ${SUBLAYER_ARG_FOLDERS})
    set("LUMIVANE_SUBLAYER_OF_${folder}" "${sublayer}")
    set("LUMIVANE_SUBLAYER_RANK_${folder}" "${LUMIVANE_SUBLAYER_COUNT_${root}}")
    set("LUMIVANE_SUBLAYER_APART_${folder}" ${SUBLAYER_ARG_APART})
  endforeach()
  math(EXPR "LUMIVANE_SUBLAYER_COUNT_${root}" "${LUMIVANE_SUBLAYER_COUNT_${root}} + 1")
endmacro()

set(LUMIVANE_SUBLAYER_ROOTS "")
# The viewer: core (the controller qorViewer, the layout, and the declarations the subsystems
# share: the image item, the panels' bases, the thumbnail bar) under the subsystems, which
# reach each other only through core: a call from one subsystem into another is a qorViewer
# member declared in core. Over them the assembly, which alone needs every subsystem's types:
# the viewer's construction with the state objects, the command table, the panels' docking.
lumivane_sublayer(viewer core FOLDERS viewer/core)
lumivane_sublayer(viewer subsystems APART
                  FOLDERS viewer/calibration viewer/fx viewer/images viewer/measurement viewer/notes
                          viewer/panels viewer/patch viewer/printing viewer/signoffs viewer/toolbar)
lumivane_sublayer(viewer assembly FOLDERS viewer/assembly)

# Includes the sub-layers allow by exception, "file -> header": none. An entry no longer
# needed fails the check, so a stale one cannot hide a new one.
set(LUMIVANE_SUBLAYER_EXCEPTIONS)

# Headers whose inline parts are used by libraries that do not link their library: only
# the layer rule holds for them.
# - The page side of the browser (webExtensionLayer) carries the process messages whose
#   types are inline in the browser layer's header; it must not link the browser side,
#   which runs in the other process; both sides escape the fields of a page request the
#   same way, and read the values of a process message the same way.
set(LUMIVANE_INLINE_HEADERS platform/webkit/cefLayer.h platform/webkit/pageRequestFields.h
    platform/webkit/processMessageValues.h)

# Whether <folder> lies below <parent> (not <parent> itself; both relative to the source
# root) into <out>.
function(lumivane_folder_below folder parent out)
  string(LENGTH "${parent}/" prefix_length)
  string(SUBSTRING "${folder}/" 0 ${prefix_length} head)
  if(head STREQUAL "${parent}/" AND NOT folder STREQUAL parent)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The layer of a folder (relative to the source root) into <out>; empty when unplaced.
function(lumivane_folder_layer folder out)
  set(found "")
  foreach(entry ${LUMIVANE_LAYER_FOLDERS})
    if(entry STREQUAL folder)
      set(found "${LUMIVANE_FOLDER_LAYER_${entry}}")
      break()
    endif()
    if(entry MATCHES "^(.*)/\\*$")
      lumivane_folder_below("${folder}" "${CMAKE_MATCH_1}" below)
      if(below)
        set(found "${LUMIVANE_FOLDER_LAYER_${entry}}")
        break()
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The sub-layer of a folder: its library folder (empty when the folder is none of a layered
# library's sub-folders), and its sub-layer's name and rank (empty when unplaced).
function(lumivane_folder_sublayer folder out_root out_name out_rank)
  set(found_root "")
  foreach(root ${LUMIVANE_SUBLAYER_ROOTS})
    lumivane_folder_below("${folder}" "${root}" below)
    if(below)
      set(found_root "${root}")
    endif()
  endforeach()
  set(${out_root} "${found_root}" PARENT_SCOPE)
  set(${out_name} "${LUMIVANE_SUBLAYER_OF_${folder}}" PARENT_SCOPE)
  set(${out_rank} "${LUMIVANE_SUBLAYER_RANK_${folder}}" PARENT_SCOPE)
endfunction()

# The line number of the include <line> in <file> (its first occurrence) into <out>.
function(lumivane_include_line file line out)
  file(READ "${file}" text)
  string(FIND "${text}" "${line}" at)
  string(SUBSTRING "${text}" 0 ${at} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" count)
  math(EXPR count "${count} + 1")
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# One include against the sub-layers. Adds to `problems`; notes the exceptions it used in
# `sublayer_excused`.
macro(lumivane_check_sublayer rel included line)
  get_filename_component(from_dir "${rel}" DIRECTORY)
  get_filename_component(to_dir "${included}" DIRECTORY)
  lumivane_folder_sublayer("${from_dir}" from_root from_name from_rank)
  lumivane_folder_sublayer("${to_dir}" to_root to_name to_rank)
  if(from_root STREQUAL "" OR NOT from_root STREQUAL to_root OR from_dir STREQUAL to_dir)
    # outside the sub-layers, into another library, or within one folder
  elseif(from_name STREQUAL "")
    list(APPEND problems "folder ${from_dir} has no sub-layer of ${from_root}: place it in cmake/LumivaneLayers.cmake")
  elseif(to_name STREQUAL "")
    list(APPEND problems "folder ${to_dir} has no sub-layer of ${from_root}: place it in cmake/LumivaneLayers.cmake")
  elseif(to_rank LESS from_rank OR (to_rank EQUAL from_rank AND NOT LUMIVANE_SUBLAYER_APART_${from_dir}))
    # down, or beside it in a sub-layer whose folders may meet
  elseif("${rel} -> ${included}" IN_LIST LUMIVANE_SUBLAYER_EXCEPTIONS)
    list(APPEND sublayer_excused "${rel} -> ${included}")
  else()
    lumivane_include_line("${root}/${rel}" "${line}" line_number)
    if(to_rank GREATER from_rank)
      set(how "a higher sub-layer")
    else()
      set(how "beside it: they meet only through a lower sub-layer")
    endif()
    list(APPEND problems
         "${rel}:${line_number} (${from_dir}, ${from_name}) includes ${included} (${to_dir}, ${to_name}), ${how}")
  endif()
endmacro()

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
  # header-only files of its folder and of its sub-layered folders.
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
    set(globs "${root}/${folder_${lib}}/*.h")
    if(folder_${lib} IN_LIST LUMIVANE_SUBLAYER_ROOTS)
      file(GLOB subfolders LIST_DIRECTORIES true RELATIVE "${root}" "${root}/${folder_${lib}}/*")
      foreach(subfolder ${subfolders})
        if(IS_DIRECTORY "${root}/${subfolder}" AND DEFINED "LUMIVANE_SUBLAYER_OF_${subfolder}")
          list(APPEND globs "${root}/${subfolder}/*.h")
        endif()
      endforeach()
    endif()
    file(GLOB headers RELATIVE "${root}" ${globs})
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
  set(sublayer_excused "")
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
        lumivane_check_sublayer("${rel}" "${included}" "${line}")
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
  foreach(entry ${LUMIVANE_SUBLAYER_EXCEPTIONS})
    if(NOT entry IN_LIST sublayer_excused)
      list(APPEND problems "the exception ${entry} is no longer needed: remove it from cmake/LumivaneLayers.cmake")
    endif()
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
