# Cross build for big-endian IBM Z Linux with Debian's g++-s390x-linux-gnu,
# tested under qemu-user.
#
#	cmake -B build-s390x --toolchain cmake/toolchains/s390x.cmake
set(USERLIST_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(USERLIST_ARCH s390x)
set(USERLIST_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
