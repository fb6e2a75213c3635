# CMake toolchain file: a cross build for 64-bit Windows with Debian's
# MinGW-w64 GCC (packages g++-mingw-w64-x86-64-win32 and
# binutils-mingw-w64-x86-64).
#
# The win32 thread model: nothing in the modules starts a thread, and this
# variant's runtime needs no winpthread library. Its C runtime is msvcrt.dll,
# the one Debian's toolchain is built for (it has no UCRT-built libstdc++),
# a system DLL on every Windows; see docs/WINDOWS.md for what follows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(SORVANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SORVANE_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${SORVANE_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${SORVANE_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${SORVANE_MINGW_PREFIX}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${SORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The GCC runtime, the C++ library and everything else of MinGW's linked into
# each DLL (the host has none of MinGW's DLLs), without symbols and without
# the link's time in the header, so that the same sources give the same DLL.
set(SORVANE_MINGW_LINK "-static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${SORVANE_MINGW_LINK}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${SORVANE_MINGW_LINK}")
