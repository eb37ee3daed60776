# Cross-builds for Windows x86-64 with Debian's mingw-w64 (the POSIX-threads g++, for std::thread)
# and runs what it builds, tests included, under Debian's Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QLM_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QLM_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QLM_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QLM_MINGW_HOST}-windres)
set(CMAKE_AR ${QLM_MINGW_HOST}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QLM_MINGW_HOST}-gcc-ranlib-posix CACHE FILEPATH "")

# The libraries scripts/windows_deps builds from Debian's sources.
if(NOT DEFINED QLM_WINDOWS_DEPS)
  if(DEFINED ENV{QLM_WINDOWS_DEPS})
    set(QLM_WINDOWS_DEPS $ENV{QLM_WINDOWS_DEPS})
  else()
    set(QLM_WINDOWS_DEPS /opt/qlm-windows-deps)
  endif()
endif()
set(QLM_WINDOWS_DEPS ${QLM_WINDOWS_DEPS} CACHE PATH "Prefix of the Windows target's libraries")

set(CMAKE_FIND_ROOT_PATH /usr/${QLM_MINGW_HOST} ${QLM_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks only at the target's libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${QLM_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

find_program(QLM_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(QLM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QLM_WINE})
endif()
