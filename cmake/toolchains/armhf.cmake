# Cross build for 32-bit Arm with hardware floating point (Raspberry Pi OS
# armhf) Linux with Debian's g++-arm-linux-gnueabihf, tested under qemu-user.
#
#	cmake -B build-armhf --toolchain cmake/toolchains/armhf.cmake
set(USERLIST_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(USERLIST_ARCH armhf)
set(USERLIST_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
