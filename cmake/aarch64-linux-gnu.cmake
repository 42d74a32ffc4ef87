# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) and the arm64 packages of a multiarch system
# (dpkg --add-architecture arm64). Test programs run under qemu-aarch64
# (qemu-user) with the arm64 packages' loader and libraries (libc6:arm64,
# libstdc++6:arm64): under the cross compiler's own tree (qemu -L) thread
# creation hangs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Programs of the build machine, libraries and packages of the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
