# What every cross build for Linux shares, included by its toolchain file
# once that has set USERLIST_TRIPLE (Debian's name of the cross compiler and
# of the target's library folder, /usr/TRIPLE), CMAKE_SYSTEM_PROCESSOR,
# USERLIST_ARCH (Debian's name of the machine, for its packages) and
# USERLIST_QEMU (qemu-user for the machine, with its options): the compilers,
# the target's own libraries and headers, and the emulator that runs its
# tests, as these machines have no binfmt handlers.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${USERLIST_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${USERLIST_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${USERLIST_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${USERLIST_QEMU} -L /usr/${USERLIST_TRIPLE})
set(USERLIST_ARCH ${USERLIST_ARCH} CACHE STRING "Debian's name of the target machine")
