# cmake/debian-cross.cmake — builds for another Debian architecture with Debian's own cross
# toolchain (crossbuild-essential-<arch>) and the target's -dev packages installed beside the
# machine's own through multiarch (libncurses-dev:<arch> and the rest, tools/install-deps.sh).
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DVEXLO_DEB_ARCH=arm64
#
# VEXLO_DEB_ARCH is the Debian architecture (arm64, armhf); the package gets that architecture.
# The built programs run here under qemu-user (qemu-user-static), which CTest and the tests' own
# runs go through (CMAKE_CROSSCOMPILING_EMULATOR); the target's libraries are the multiarch ones
# in /usr/lib/<triplet>, so the emulator needs no root directory of its own.
set(VEXLO_DEB_ARCH "" CACHE STRING "Debian architecture to build for (arm64, armhf)")
if(NOT VEXLO_DEB_ARCH AND DEFINED ENV{VEXLO_DEB_ARCH})
  set(VEXLO_DEB_ARCH $ENV{VEXLO_DEB_ARCH})
endif()
# try_compile runs this file again in a project of its own: it inherits the architecture so.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXLO_DEB_ARCH)

if(VEXLO_DEB_ARCH STREQUAL "arm64")
  set(triplet aarch64-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(qemu qemu-aarch64-static)
elseif(VEXLO_DEB_ARCH STREQUAL "armhf")
  set(triplet arm-linux-gnueabihf)
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(qemu qemu-arm-static)
else()
  message(FATAL_ERROR "debian-cross.cmake: VEXLO_DEB_ARCH must be arm64 or armhf (given: '${VEXLO_DEB_ARCH}')")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(VEXLO_CROSS_TRIPLET ${triplet})
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
# The target's libraries and their CMake and pkg-config files live under /usr/lib/<triplet>; the
# machine's own (/usr/lib/x86_64-linux-gnu) must never be found for it.
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triplet}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(VEXLO_QEMU ${qemu} DOC "qemu-user for the target (Debian: qemu-user-static)")
if(VEXLO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXLO_QEMU})
endif()
