# Installing: the two executables, the manual page, and the Debian package.
include(GNUInstallDirs)

# The page carries the project version, so it is generated into the build tree.
set(INJECTOR_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/input-injector.1)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/input-injector.1.in ${INJECTOR_MAN_PAGE} @ONLY)

install(TARGETS input-injector input-injector-trace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# input-injector-trace is documented in the same page; its own name is a link to it.
install(FILES ${INJECTOR_MAN_PAGE} ${CMAKE_CURRENT_SOURCE_DIR}/man/input-injector-trace.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
through KWin's fake input on KDE Plasma, or else to the X display through
the XTest extension. Host programs such as remote-control servers, test
harnesses and assistive tools start it once and stream lines to it.
.
input-injector-trace is the same program, but it prints every event
instead of posting it.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the runtime libraries the executables link and the packages that hold them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
