# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu, tested
# under qemu-user.
#
#	cmake -B build-i686 --toolchain cmake/toolchains/i686.cmake
set(USERLIST_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(USERLIST_ARCH i386)
set(USERLIST_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
