# Writes the manual page from input-injector.1.in: the version, and the
# KEYCODES table made from keycodes.tsv, so that the page and the program's
# table never disagree.
# Run as: cmake -DIN=input-injector.1.in -DKEYCODES=keycodes.tsv -DVERSION=0.1.0
#               -DOUT=input-injector.1 -P man_page.cmake
file(READ "${KEYCODES}" text)
# Key names hold ';', '\' and brackets, so the table stays one string and
# never passes through a CMake list.
string(REGEX REPLACE "#[^\n]*\n" "" text "${text}")
# roff escapes; the backslash first, since the others add backslashes.
string(REPLACE "\\" "\\e" text "${text}")
string(REPLACE "-" "\\-" text "${text}")
string(REPLACE "'" "\\(aq" text "${text}")
string(REPLACE "`" "\\(ga" text "${text}")
string(REPLACE "§" "\\(sc" text "${text}")
# One line a key: the macOS keycode, its short name and the key's name,
# tab-separated.
string(REGEX REPLACE "([0-9]+)\t([^\t\n]+)\t[0-9]+\t([a-z0-9]+)\n" "\\1\t\\3\t\\2\n" text "${text}")
string(REGEX MATCH "[^\t\n -~]|\t[^\t\n]*\t[^\t\n]*\t|(^|\n)[^0-9\n]" stray "${text}")
if(stray)
  message(FATAL_ERROR "${KEYCODES}: a line is not 'keycode<TAB>name<TAB>evdev code<TAB>short name' in ASCII or §")
endif()
string(REGEX REPLACE "\n$" "" INJECTOR_KEYCODES "${text}")
set(PROJECT_VERSION "${VERSION}")
configure_file("${IN}" "${OUT}" @ONLY)
