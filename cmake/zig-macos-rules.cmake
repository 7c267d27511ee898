# Read after CMake's Darwin platform files (CMAKE_USER_MAKE_RULES_OVERRIDE of zig-macos.cmake):
# Zig's linker takes no -v, which Apple's clang rules pass to it when CMake probes the compiler.
set(CMAKE_C_VERBOSE_FLAG "-v")
set(CMAKE_CXX_VERBOSE_FLAG "-v")
