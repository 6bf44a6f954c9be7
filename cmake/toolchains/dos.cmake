# DOS: USERLIST.COM, a real-mode program for any 386 or later in one 64 KB
# segment, built with the i686 cross compiler (g++-i686-linux-gnu, whose
# 32-bit headers -m16 needs) in 16-bit mode, freestanding, and linked by
# cmake/dos/com.ld; tested under DOSBox.
#
#	cmake -B build-dos --toolchain cmake/toolchains/dos.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_OBJCOPY i686-linux-gnu-objcopy CACHE FILEPATH "")
# No C library to link against: the compiler's checks build libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
set(USERLIST_DOS ON CACHE BOOL "Build USERLIST.COM for DOS")
# Small, as the segment asks.
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "")
