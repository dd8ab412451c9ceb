# Cross-builds renumber.exe for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64),
# and runs what it builds under wine (Debian: wine, wine64) in a private prefix in the build
# folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX threads flavour has the whole C++ thread library; -static links it in.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(RENUMBER_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
# Wine reads Unix file names and arguments in the locale's character set: in the C locale,
# where CI may start, a folder or an argument whose name is not ASCII cannot be made or passed.
# Wine runs without address space layout randomization (util-linux setarch -R; see
# cmake/wine_server.cmake for why), which every process it starts inherits.
set(CMAKE_CROSSCOMPILING_EMULATOR
    setarch x86_64 -R
    /usr/bin/env "WINEPREFIX=${RENUMBER_WINEPREFIX}" WINEDEBUG=-all LC_ALL=C.UTF-8 wine)
