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
#
# The loader sits at 0x7d000000, and the kernel starts its heap at a random
# place up to 1 GiB past it: about one run in a thousand, the heap covers
# 0x7ffe0000, where wine maps the page it shares with its server, and wine
# ends before the program starts ("failed to map the shared user data",
# status 1). With the address space laid out the same on every run
# (setarch -R, where the machine allows it), the heap follows the loader.
execute_process(COMMAND setarch -R true RESULT_VARIABLE layout_random
	OUTPUT_QUIET ERROR_QUIET)
set(layout_fixed)
if(NOT layout_random)
	set(layout_fixed setarch -R)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${layout_fixed} env -u TMPDIR /usr/lib/wine/wine64)
# Wine's own server, which the tests keep running from the first to the
# last (tests/wineserver.sh says why).
set(USERLIST_WINESERVER /usr/lib/wine/wineserver64)
