# Cross build for 32-bit Arm Linux, Debian's armel (ARMv5TE and later: the
# Raspberry Pi Zero and Pi 1 under 32-bit Raspberry Pi OS among them), with
# Debian's g++-arm-linux-gnueabi, tested under qemu-user on the ARM1176 core
# of the Pi Zero and Pi 1.
#
#	cmake -B build-armel --toolchain cmake/toolchains/armel.cmake
set(USERLIST_TRIPLE arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(USERLIST_ARCH armel)
set(USERLIST_QEMU qemu-arm -cpu arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
