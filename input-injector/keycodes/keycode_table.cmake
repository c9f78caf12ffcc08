# Turns keycodes.tsv into C++ initialisers, one {macos, evdev, "short name"},
# a line.
# Run as: cmake -DIN=keycodes.tsv -DOUT=keycode_table.inc -P keycode_table.cmake
file(READ "${IN}" text)
# Only the keycode, the evdev code and the short name are read, as text, so
# that the key names (which hold ';', '\' and brackets) never pass through a
# CMake list.
string(REGEX REPLACE "#[^\n]*\n" "" text "${text}")
string(REGEX REPLACE "([0-9]+)\t[^\t\n]*\t([0-9]+)\t([a-z0-9]+)" "{\\1, \\2, \"\\3\"}," text "${text}")
string(REGEX REPLACE "{[0-9]+, [0-9]+, \"[a-z0-9]+\"},\n" "" stray "${text}")
if(NOT stray STREQUAL "")
  message(FATAL_ERROR "${IN}: a line is not 'keycode<TAB>name<TAB>evdev code<TAB>short name'")
endif()
file(WRITE "${OUT}" "// Generated from keycodes.tsv by keycode_table.cmake.\n${text}")
