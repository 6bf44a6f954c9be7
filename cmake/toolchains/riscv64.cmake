# Cross build for 64-bit RISC-V Linux with Debian's g++-riscv64-linux-gnu,
# tested under qemu-user.
#
#	cmake -B build-riscv64 --toolchain cmake/toolchains/riscv64.cmake
set(USERLIST_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(USERLIST_ARCH riscv64)
set(USERLIST_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
