# The source layout check: every C and C++ file of the tree is as clang-format lays it out
# (.clang-format at the top). Run as
#   cmake -DSOURCE_DIR=<top> -DCLANG_FORMAT=<clang-format> -P format.cmake
# It names each file that drifts; `clang-format -i <file>` mends it.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "format check: SOURCE_DIR and CLANG_FORMAT must be given")
endif()

file(GLOB_RECURSE candidates RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(sources "")
foreach(file ${candidates})
  # Build trees, the fuzzers' corpora and crashes, and anything hidden are not sources.
  if(file MATCHES "^(build[^/]*|fuzz/corpus|fuzz/crashes)/" OR file MATCHES "(^|/)\\.")
    continue()
  endif()
  list(APPEND sources "${file}")
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "format check: no source files found below ${SOURCE_DIR}")
endif()

# In batches, so that no command line grows past the system's limit.
set(drifting "")
set(batch "")
set(batch_size 0)
list(APPEND sources "")   # an empty last entry flushes the last batch
foreach(file IN LISTS sources)
  if(NOT file STREQUAL "")
    list(APPEND batch "${file}")
    math(EXPR batch_size "${batch_size} + 1")
  endif()
  if(batch_size GREATER_EQUAL 100 OR (file STREQUAL "" AND batch_size GREATER 0))
    execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror --style=file ${batch}
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
      string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error:" hits "${errors}")
      if(NOT hits)
        message(FATAL_ERROR "format check: ${CLANG_FORMAT} failed:\n${errors}")
      endif()
      foreach(hit ${hits})
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" hit "${hit}")
        list(APPEND drifting "${hit}")
      endforeach()
    endif()
    set(batch "")
    set(batch_size 0)
  endif()
endforeach()

if(drifting)
  list(REMOVE_DUPLICATES drifting)
  list(LENGTH drifting drift_count)
  list(JOIN drifting "\n  " text)
  message(FATAL_ERROR "format check: ${drift_count} of ${count} files are not laid out as .clang-format says "
                      "(clang-format -i <file> mends each):\n  ${text}")
endif()
message(STATUS "format check: ${count} files laid out as .clang-format says")
