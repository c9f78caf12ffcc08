# Cross-builds the Windows product with mingw-w64 (Debian: g++-mingw-w64-x86-64-posix).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# finds utf8proc and GoogleTest where tools/install-windows puts them; give
# -DINJECTOR_MINGW_DEPS=<prefix> (or the environment variable) for elsewhere.
# The posix-thread compiler: the win32-thread one lacks std::thread and much
# else of the C++20 library. Executables are linked statically, so they
# import only system DLLs and run under Wine with nothing to find.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Libraries and headers only from the toolchain and from the cross-built
# dependencies, never the host's (its utf8proc.h and GoogleTest are Linux's).
# The same default as tools/install-windows:
# ${XDG_CACHE_HOME:-$HOME/.cache}/input-injector/mingw-w64.
if(DEFINED ENV{INJECTOR_MINGW_DEPS})
  set(injector_mingw_deps "$ENV{INJECTOR_MINGW_DEPS}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(injector_mingw_deps "$ENV{XDG_CACHE_HOME}/input-injector/mingw-w64")
else()
  set(injector_mingw_deps "$ENV{HOME}/.cache/input-injector/mingw-w64")
endif()
set(INJECTOR_MINGW_DEPS "${injector_mingw_deps}" CACHE PATH
    "Prefix of utf8proc and GoogleTest built for mingw-w64 (tools/install-windows)")
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${INJECTOR_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest (and GoogleTest's discovery) run the Windows executables through
# this: Wine in a private prefix, with a private X server where needed.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/windows-run)
# GoogleTest's cases are listed when ctest runs, not when they are built, so
# building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
