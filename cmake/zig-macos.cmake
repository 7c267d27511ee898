# Cross-builds for macOS 11 or later with Zig's clang (`zig cc` / `zig c++`), which carries
# macOS's libc headers, libSystem link stubs and libc++. One architecture per build folder:
#   -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake -DVANTREL_MACOS_ARCH=arm64 (or x86_64)
# VANTREL_ZIG names the zig executable (scripts/build-macos fetches it into build/macos/zig).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20)  # Darwin 20 is macOS 11

set(VANTREL_MACOS_ARCH arm64 CACHE STRING "arm64 or x86_64")
set(VANTREL_MACOS_MIN_VERSION 11.0 CACHE STRING "The oldest macOS the binary runs on")
set(VANTREL_ZIG "${CMAKE_CURRENT_LIST_DIR}/../build/macos/zig/zig" CACHE FILEPATH "zig")
# try_compile projects and the dependencies' own builds read this file again with these.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
     VANTREL_MACOS_ARCH VANTREL_MACOS_MIN_VERSION VANTREL_ZIG)

if(VANTREL_MACOS_ARCH STREQUAL "arm64")
  set(_vantrel_zig_arch aarch64)
elseif(VANTREL_MACOS_ARCH STREQUAL "x86_64")
  set(_vantrel_zig_arch x86_64)
else()
  message(FATAL_ERROR "VANTREL_MACOS_ARCH must be arm64 or x86_64, not '${VANTREL_MACOS_ARCH}'")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VANTREL_MACOS_ARCH})
set(_vantrel_zig_target ${_vantrel_zig_arch}-macos.${VANTREL_MACOS_MIN_VERSION})

# A compiler given as a list: the first item is the program, the rest its fixed arguments.
set(CMAKE_C_COMPILER "${VANTREL_ZIG}" cc -target ${_vantrel_zig_target})
set(CMAKE_CXX_COMPILER "${VANTREL_ZIG}" c++ -target ${_vantrel_zig_target})
# LLVM's archiver writes archives of Mach-O objects in the BSD format, with the symbol table
# that Mach-O linkers read; GNU ar's format they do not.
find_program(CMAKE_AR NAMES llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib REQUIRED)

# CMake's compiler checks compile without linking: a linked C++ probe would make Zig build a
# debug libc++ for the target, minutes of work that the real build does not use.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/zig-macos-rules.cmake")

# Without -S the linker writes a debug map (each object's and archive's path, for dsymutil)
# into the binary: the build folder would be in every program, and two builds of the same
# commit in different folders would differ.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-S")
# Zig's clang writes debug information unless told not to: nothing here reads it (the
# linker drops the debug map anyway), and leaving it out saves about a fifth of each compile.
set(CMAKE_C_FLAGS_INIT "-g0")
set(CMAKE_CXX_FLAGS_INIT "-g0")

# The target version is in the zig target; no SDK, no deployment-target flag, no Xcode.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)
set(CMAKE_INSTALL_NAME_TOOL "" CACHE FILEPATH "" FORCE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SQLite, PCRE2 and utf8proc come from pinned sources and are linked statically.
set(VANTREL_BUNDLED_DEPS ON)
