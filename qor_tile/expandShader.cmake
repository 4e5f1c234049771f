# Writes a tile program with its shared parts expanded: every line "// include: <name>"
# becomes the text of <name> from the parts folder.
#   cmake -DSOURCE=<file> -DPARTS=<folder> -DOUTPUT=<file> -P expandShader.cmake
file(READ "${SOURCE}" text)
string(REGEX MATCHALL "// include: [A-Za-z0-9_.]+" includes "${text}")
foreach(directive ${includes})
  string(REPLACE "// include: " "" part "${directive}")
  file(READ "${PARTS}/${part}" partText)
  string(REPLACE "${directive}" "${partText}" text "${text}")
endforeach()
file(WRITE "${OUTPUT}.part" "${text}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
