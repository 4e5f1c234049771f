# The layer check against small planted trees: a tree whose includes point down passes,
# and each kind of wrong include (up to a higher layer's library, up to a higher layer's
# header-only folder, across to a library of the same layer that is not linked) fails,
# naming the file and the include; so does, within the viewer's sub-folders, core including
# a subsystem, one subsystem another or a subsystem the assembly over them (naming the line
# too), an unplaced sub-folder, and an exception that is no longer needed. Run as
#   cmake -DLAYERS_FILE=<top>/cmake/LumivaneLayers.cmake -DWORK_DIR=<scratch> -P layeringFixture.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT LAYERS_FILE OR NOT WORK_DIR)
  message(FATAL_ERROR "layering fixture: LAYERS_FILE and WORK_DIR must be given")
endif()
# The real layer order, so that the planted libraries sit where the tree's folders do.
include("${LAYERS_FILE}")
list(FIND LUMIVANE_LAYERS foundation rank_foundation)
list(FIND LUMIVANE_LAYERS viewer rank_viewer)
if(rank_foundation LESS 0 OR rank_viewer LESS 0 OR NOT rank_foundation LESS rank_viewer)
  message(FATAL_ERROR "layering fixture: expected the foundation layer below the viewer layer")
endif()

# Three libraries: fxlow (foundation/), fxside (foundation/Plugins/, same layer, not linked
# by fxlow) and fxhigh (viewer/, links fxlow). Plain headers beside them belong to no
# library, so only their folder's layer counts. fxhigh also holds files in the viewer's
# sub-folders: core, two subsystems, the assembly over them and a sub-folder placed in no
# sub-layer.
set(fxhigh_subfolder_files viewer/core/core.cpp viewer/core/core.h viewer/notes/notes.cpp viewer/notes/notes.h
    viewer/panels/panels.h viewer/assembly/top.cpp viewer/assembly/top.h viewer/stray/stray.cpp viewer/stray/stray.h)
set(fixture_files foundation/low.cpp foundation/low.h foundation/plain.h foundation/Plugins/side.cpp
    foundation/Plugins/side.h viewer/high.cpp viewer/high.h viewer/plain.h ${fxhigh_subfolder_files})

# lay_tree(<case> <file> <include> <exceptions>): writes the tree with one include in <file>,
# and its layer table with the given sub-layer exceptions in place of the real ones; runs the
# check; leaves its exit code and output in case_result/case_output.
function(lay_tree name file included exceptions)
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  foreach(f ${fixture_files})
    file(WRITE "${root}/${f}" "// fixture\n")
  endforeach()
  file(APPEND "${root}/${file}" "#include \"${included}\"\n")
  set(table "set(root \"${root}\")\nset(libs \"fxlow;fxside;fxhigh\")\n")
  string(APPEND table
         "set(files_fxlow \"foundation/low.cpp;foundation/low.h\")\nset(reach_fxlow \"\")\n"
         "set(rank_fxlow ${rank_foundation})\nset(layername_fxlow foundation)\n"
         "set(files_fxside \"foundation/Plugins/side.cpp;foundation/Plugins/side.h\")\nset(reach_fxside \"\")\n"
         "set(rank_fxside ${rank_foundation})\nset(layername_fxside foundation)\n"
         "set(files_fxhigh \"viewer/high.cpp;viewer/high.h;${fxhigh_subfolder_files}\")\nset(reach_fxhigh \"fxlow\")\n"
         "set(rank_fxhigh ${rank_viewer})\nset(layername_fxhigh viewer)\n"
         "set(LUMIVANE_SUBLAYER_EXCEPTIONS \"${exceptions}\")\n")
  set(fxhigh_pairs "")
  foreach(rel ${fxhigh_subfolder_files})
    list(APPEND fxhigh_pairs "fxhigh:${rel}")
  endforeach()
  foreach(pair fxlow:foundation/low.cpp fxlow:foundation/low.h fxside:foundation/Plugins/side.cpp
               fxside:foundation/Plugins/side.h fxhigh:viewer/high.cpp fxhigh:viewer/high.h ${fxhigh_pairs})
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 lib)
    list(GET pair 1 rel)
    string(APPEND table "set(\"owners_${rel}\" \"${lib}\")\n")
  endforeach()
  file(WRITE "${root}/layerTable.cmake" "${table}")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DLUMIVANE_LAYER_TABLE=${root}/layerTable.cmake" -P "${LAYERS_FILE}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(case_result "${result}" PARENT_SCOPE)
  set(case_output "${out}${err}" PARENT_SCOPE)
endfunction()

# case | file given the include | the include | what the check must say ("" = it passes)
#      | the sub-layer exceptions (none unless given)
set(cases
  "down to a linked library|viewer/high.cpp|foundation/low.h|"
  "down to a lower plain header|viewer/high.h|foundation/plain.h|"
  "within its own library|foundation/low.cpp|foundation/low.h|"
  "up to a higher library|foundation/low.cpp|viewer/high.h|foundation/low.cpp \\(fxlow, foundation\\) includes viewer/high.h \\(fxhigh, viewer\\), a higher layer"
  "up from a header|foundation/low.h|viewer/high.h|foundation/low.h \\(fxlow, foundation\\) includes viewer/high.h \\(fxhigh, viewer\\), a higher layer"
  "up to a higher plain header|foundation/Plugins/side.cpp|viewer/plain.h|foundation/Plugins/side.cpp \\(fxside, foundation\\) includes viewer/plain.h \\(viewer\\)"
  "across to an unlinked library|foundation/low.cpp|foundation/Plugins/side.h|foundation/low.cpp \\(fxlow\\) includes foundation/Plugins/side.h of fxside, which fxlow does not link"
  "a subsystem down to core|viewer/notes/notes.cpp|viewer/core/core.h|"
  "a subsystem within its folder|viewer/notes/notes.cpp|viewer/notes/notes.h|"
  "core within its folder|viewer/core/core.cpp|viewer/core/core.h|"
  "the assembly down to a subsystem|viewer/assembly/top.cpp|viewer/notes/notes.h|"
  "the assembly down to core|viewer/assembly/top.h|viewer/core/core.h|"
  "a subsystem up to the assembly|viewer/panels/panels.h|viewer/assembly/top.h|viewer/panels/panels.h:2 \\(viewer/panels, subsystems\\) includes viewer/assembly/top.h \\(viewer/assembly, assembly\\), a higher sub-layer"
  "a subsystem across to another|viewer/notes/notes.h|viewer/panels/panels.h|viewer/notes/notes.h:2 \\(viewer/notes, subsystems\\) includes viewer/panels/panels.h \\(viewer/panels, subsystems\\), beside it"
  "core up to a subsystem|viewer/core/core.cpp|viewer/notes/notes.h|viewer/core/core.cpp:2 \\(viewer/core, core\\) includes viewer/notes/notes.h \\(viewer/notes, subsystems\\), a higher sub-layer"
  "from an unplaced sub-folder|viewer/stray/stray.cpp|viewer/core/core.h|folder viewer/stray has no sub-layer of viewer"
  "into an unplaced sub-folder|viewer/core/core.cpp|viewer/stray/stray.h|folder viewer/stray has no sub-layer of viewer"
  "an excused include|viewer/core/core.cpp|viewer/notes/notes.h||viewer/core/core.cpp -> viewer/notes/notes.h"
  "an exception no longer needed|viewer/notes/notes.cpp|viewer/core/core.h|the exception viewer/notes/notes.cpp -> viewer/panels/panels.h is no longer needed|viewer/notes/notes.cpp -> viewer/panels/panels.h")

set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(LENGTH fields n)
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 included)
  set(expected "")
  if(n GREATER 3)
    list(GET fields 3 expected)
  endif()
  set(exceptions "")
  if(n GREATER 4)
    list(GET fields 4 exceptions)
  endif()
  string(REPLACE " " "_" dir "${name}")
  lay_tree("${dir}" "${file}" "${included}" "${exceptions}")
  if(expected STREQUAL "")
    if(NOT case_result EQUAL 0)
      list(APPEND failures "${name}: the check refused a tree whose includes point down:\n${case_output}")
    endif()
  elseif(case_result EQUAL 0)
    list(APPEND failures "${name}: the check passed a tree with ${file} including ${included}")
  elseif(NOT case_output MATCHES "${expected}")
    list(APPEND failures "${name}: the check failed without naming the include:\n${case_output}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "layering fixture:\n${text}")
endif()
message(STATUS "layering fixture: every planted tree judged as expected")
