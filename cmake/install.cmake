# Installing: the executables, the manual page, the keycode table, and the
# Debian package.
include(GNUInstallDirs)

# The page carries the project version and the keycode table, so it is
# generated into the build tree, again whenever the table changes.
set(INJECTOR_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/input-injector.1)
add_custom_command(
  OUTPUT ${INJECTOR_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/man/input-injector.1.in
          -DKEYCODES=${KEYCODES_TSV} -DVERSION=${PROJECT_VERSION}
          -DOUT=${INJECTOR_MAN_PAGE}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/man/man_page.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/input-injector.1.in ${KEYCODES_TSV}
          ${CMAKE_CURRENT_SOURCE_DIR}/man/man_page.cmake
  COMMENT "Generating the manual page with the keycode table")
add_custom_target(man_page ALL DEPENDS ${INJECTOR_MAN_PAGE})

install(TARGETS input-injector input-injector-trace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the product would post; built where a platform has one.
if(TARGET input-injector-check)
  install(TARGETS input-injector-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The companion that writes the K lines of a text.
install(TARGETS input-injector-text RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The other programs are documented in the same page; their names are links to it.
set(INJECTOR_MAN_PAGES ${INJECTOR_MAN_PAGE} ${CMAKE_CURRENT_SOURCE_DIR}/man/input-injector-trace.1
    ${CMAKE_CURRENT_SOURCE_DIR}/man/input-injector-check.1 ${CMAKE_CURRENT_SOURCE_DIR}/man/input-injector-text.1)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Installed compressed, as Debian's packages have them: gzip -9n, which
  # keeps neither the name nor the time, so that the package is the same
  # from one build to the next.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(compressed "")
  foreach(page ${INJECTOR_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/man/compressed/${name}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man/compressed
      COMMAND ${GZIP_EXECUTABLE} -9n -c ${page} > ${out}
      DEPENDS ${page} VERBATIM)
    list(APPEND compressed ${out})
  endforeach()
  add_custom_target(man_pages_compressed ALL DEPENDS ${compressed})
  # The page is man_page's to make: made once, before it is compressed.
  add_dependencies(man_pages_compressed man_page)
  set(INJECTOR_MAN_PAGES ${compressed})
endif()
install(FILES ${INJECTOR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The keycode table, for programs that name keys (macOS keycode, key, evdev
# code, short name), and the stream that releases every key and button.
install(FILES ${KEYCODES_TSV} ${CMAKE_CURRENT_SOURCE_DIR}/examples/release-all.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/input-injector)

# KWin offers its fake input protocol only to an executable whose desktop
# entry asks for it, by the path in Exec. The prefix is known only when
# installing (cpack installs into /usr), so the entries are written then.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(comment_input-injector "Posts the synthetic input that a host program streams to it")
  set(comment_input-injector-check "Tells where input-injector would post")
  foreach(program input-injector input-injector-check)
    set(entry ${CMAKE_CURRENT_BINARY_DIR}/desktop/${program}.desktop)
    install(CODE "
      set(DESKTOP_NAME ${program})
      set(DESKTOP_COMMENT \"${comment_${program}}\")
      set(DESKTOP_EXEC \"${CMAKE_INSTALL_BINDIR}/${program}\")
      if(NOT IS_ABSOLUTE \"\${DESKTOP_EXEC}\")
        set(DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/\${DESKTOP_EXEC}\")
      endif()
      configure_file(${CMAKE_CURRENT_SOURCE_DIR}/input-injector/kwin/fake-input.desktop.in ${entry} @ONLY)")
    install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endforeach()
endif()

if(INJECTOR_TESTS)
  # The page must render without a single message from either formatter.
  # Both are required on Linux (tools/install-deps); recent macOS ships no groff.
  if(APPLE)
    set(man_tool_required "")
  else()
    set(man_tool_required REQUIRED)
  endif()
  find_program(MANDOC_EXECUTABLE mandoc ${man_tool_required})
  find_program(GROFF_EXECUTABLE groff ${man_tool_required})
  if(MANDOC_EXECUTABLE)
    add_test(NAME man_page_mandoc_lint
             COMMAND ${MANDOC_EXECUTABLE} -T lint -W style ${INJECTOR_MAN_PAGE})
    set_tests_properties(man_page_mandoc_lint PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
  # The page's KEYCODES table, rendered, against keycodes.tsv. The test runs
  # mandoc itself, so a cross-built one (which runs under an emulator) could
  # not; the native build checks the same page.
  if(MANDOC_EXECUTABLE AND NOT CMAKE_CROSSCOMPILING)
    add_executable(man_page_tests ${CMAKE_CURRENT_SOURCE_DIR}/man/keycodes_test.cc)
    target_compile_definitions(man_page_tests PRIVATE MANDOC="${MANDOC_EXECUTABLE}"
      MAN_PAGE="${INJECTOR_MAN_PAGE}" KEYCODES_TSV="${KEYCODES_TSV}")
    target_link_libraries(man_page_tests PRIVATE GTest::gtest GTest::gtest_main)
    add_dependencies(man_page_tests man_page)
    gtest_discover_tests(man_page_tests)
  endif()
  if(GROFF_EXECUTABLE)
    add_test(NAME man_page_groff COMMAND ${GROFF_EXECUTABLE} -ww -man -z ${INJECTOR_MAN_PAGE})
    set_tests_properties(man_page_groff PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
endif()

set(CPACK_PACKAGE_NAME input-injector)
set(INJECTOR_PACKAGE_MAINTAINER "input-injector maintainers <maintainers@input-injector.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${INJECTOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns text commands on stdin into synthetic input events")
# The long description after the summary line, one control-file line per line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "input-injector reads one command per line on standard input (move the
pointer, press or release a button, press or release a key, scroll) and
posts each as a synthetic pointer, keyboard or scroll event. On Linux it
posts through a wlroots Wayland compositor's virtual pointer and keyboard,
through KWin's fake input on KDE Plasma, through mutter's remote desktop on
GNOME (over libei where the build has it), through a uinput device, or else
to the X display through the XTest extension. Host programs such as remote-control servers, test
harnesses and assistive tools start it once and stream lines to it.
.
input-injector-trace is the same program, but it prints every event
instead of posting it. input-injector-check says where the events would
go, and posts nothing. input-injector-text writes the lines that type a
text in the layout of the desktop the events go to, or press keys by name.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the runtime libraries the executables link and the packages that hold them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The product opens libsystemd when it first speaks D-Bus, the X client
# library (libxcb, with libXau for the cookie), the Wayland client library,
# xkbcommon and libei (where the build has it) when it first needs them,
# rather than linking them, so dpkg-shlibdeps cannot see them in it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsystemd0, libwayland-client0, libxkbcommon0, libxcb1, libxau6")
if(INJECTOR_LIBEI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libei1")
endif()
include(CPack)
