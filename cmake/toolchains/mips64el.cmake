# Cross build for 64-bit little-endian MIPS Linux with Debian's g++-mips64el-linux-gnuabi64,
# tested under qemu-user.
#
#	cmake -B build-mips64el --toolchain cmake/toolchains/mips64el.cmake
set(USERLIST_TRIPLE mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(USERLIST_ARCH mips64el)
set(USERLIST_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
