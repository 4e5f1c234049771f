# Checks the desktop entry the client installs: desktop-file-validate accepts it without
# errors or warnings, and the icon it names ships beside it (installed into the hicolor
# theme under that name).
#   cmake -DVALIDATOR=<desktop-file-validate> -DENTRY=<file.desktop> -P desktopEntry.cmake
execute_process(COMMAND "${VALIDATOR}" "${ENTRY}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# Hints are advice about optional keys; errors and warnings are not accepted.
string(REGEX MATCHALL "[^\n]*(error|warning):[^\n]*" complaints "${out}")
if(NOT rc EQUAL 0 OR complaints)
  message(FATAL_ERROR "desktop-file-validate refuses ${ENTRY} (exit ${rc}):\n${out}")
endif()

file(STRINGS "${ENTRY}" icon_lines REGEX "^Icon=")
if(NOT icon_lines)
  message(FATAL_ERROR "${ENTRY} names no icon")
endif()
list(GET icon_lines 0 icon_line)
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
get_filename_component(entry_dir "${ENTRY}" DIRECTORY)
if(NOT EXISTS "${entry_dir}/${icon}.svg")
  message(FATAL_ERROR "the icon \"${icon}\" of ${ENTRY} is not shipped (${entry_dir}/${icon}.svg)")
endif()
