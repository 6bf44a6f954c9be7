# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64,
# its posix-threads compilers, which GoogleTest needs), tested under wine.
# Linked statically, so that userlist.exe needs no DLL of the compiler's.
#
#	cmake -B build-mingw64 --toolchain cmake/toolchains/mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian keeps the 64-bit loader off the PATH; "wine" itself would ask for
# the 32-bit one on every run. Debian 13's wine aborts as it starts ("free():
# invalid pointer") whenever TMPDIR is set, so it runs without.
set(CMAKE_CROSSCOMPILING_EMULATOR env -u TMPDIR /usr/lib/wine/wine64)
