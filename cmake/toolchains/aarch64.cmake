# Cross build for 64-bit Arm (Raspberry Pi OS arm64) Linux with Debian's
# g++-aarch64-linux-gnu, tested under qemu-user.
#
#	cmake -B build-aarch64 --toolchain cmake/toolchains/aarch64.cmake
set(USERLIST_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(USERLIST_ARCH arm64)
set(USERLIST_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
