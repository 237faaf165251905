# Cross-build for the device: 32-bit ARM with hardware floating point
# (Debian armhf, GNU triplet arm-linux-gnueabihf).
#
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
#
# Needs Debian's cross toolchain (crossbuild-essential-armhf), the :armhf
# development packages installed through multiarch (dpkg --add-architecture
# armhf) and qemu-arm for user-mode emulation; tools/armhf installs all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The :armhf libraries and headers live beside the build machine's own in
# /usr (multiarch): the cross compiler searches their arm-linux-gnueabihf
# directories, and CMake looks for package files in lib/arm-linux-gnueabihf.

# pkg-config must describe the armhf libraries, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Test programs run under user-mode emulation: GoogleTest's test discovery
# at build time and ctest both prefix them with the emulator. The programs
# they start (login, termline, the recorder, ...) are armhf too and reach
# the emulator through binfmt_misc. The armhf C library and the libraries
# the programs link come from the :armhf packages installed through
# multiarch, so the emulator needs no library prefix (-L).
find_program(QEMU_ARM NAMES qemu-arm qemu-arm-static)
if(QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_ARM}")
endif()
