# Cross build for 64-bit little-endian POWER Linux with Debian's g++-powerpc64le-linux-gnu,
# tested under qemu-user.
#
#	cmake -B build-ppc64el --toolchain cmake/toolchains/ppc64el.cmake
set(USERLIST_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(USERLIST_ARCH ppc64el)
set(USERLIST_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
