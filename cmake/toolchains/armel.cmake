# Cross build for 32-bit Arm Linux, Debian's armel (ARMv5TE and later: the
# Raspberry Pi Zero and Pi 1 under 32-bit Raspberry Pi OS among them), with
# Debian's g++-arm-linux-gnueabi, tested under qemu-user on the ARM1176 core
# of the Pi Zero and Pi 1.
#
#	cmake -B build-armel --toolchain cmake/toolchains/armel.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi)
# Debian's name of the machine, for its packages.
set(USERLIST_ARCH armel CACHE STRING "")
