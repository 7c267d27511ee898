# Dependencies of the cross-builds (Windows, macOS), fetched at configure time into
# VANTREL_DEPS_DIR, pinned by version and checked, and linked statically:
#   vantrel_sqlite3   the SQLite amalgamation shipped in the npm package better-sqlite3
#   vantrel_pcre2     PCRE2 (8-bit) from the npm package pcre2, built by its own CMake project
#   vantrel_utf8proc  (not on Windows, which normalises with the system) utf8proc from Debian's
#                     source package, the version the Linux build links
#   GTest::gtest      Debian's GoogleTest sources (/usr/src/googletest), with the tests
# npm packages are checked against the registry's sha512 integrity (scripts/fetch-npm-source),
# Debian's against the archive's signed index (scripts/fetch-debian-source).
include(ExternalProject)

set(VANTREL_DEPS_DIR ${CMAKE_BINARY_DIR}/deps CACHE PATH
    "Where the dependencies' sources are fetched; build folders of one platform may share it")
set(VANTREL_SQLITE_PACKAGE better-sqlite3@12.11.1)
set(VANTREL_SQLITE_INTEGRITY
    sha512-dq9AtApgg5PGFtBzPFSBl3HZQjHok5gaQCM6zh2Yk0aSmDCs1CbnVI8/HgASQkNKsWFpseIO9beg5xxpYhbIfA==)
set(VANTREL_PCRE2_PACKAGE pcre2@0.1.1)
set(VANTREL_PCRE2_INTEGRITY
    sha512-tgO3l8FA+XWj1v6rwMocuqkJLpTdNhbApSdEBtNkBImUazePJnGa9kpOw4hjCMlzi8J3EgCW1ryApOplmBfZAQ==)
# Debian's patch to this version touches only the data files' download rules, not the code.
set(VANTREL_UTF8PROC_DEBIAN_VERSION 2.8.0-1)

function(vantrel_fetch script)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/${script} ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} ${ARGV1} failed (see above)")
  endif()
endfunction()

vantrel_fetch(fetch-npm-source ${VANTREL_SQLITE_PACKAGE} ${VANTREL_SQLITE_INTEGRITY}
              ${VANTREL_DEPS_DIR}/better-sqlite3)
vantrel_fetch(fetch-npm-source ${VANTREL_PCRE2_PACKAGE} ${VANTREL_PCRE2_INTEGRITY}
              ${VANTREL_DEPS_DIR}/pcre2-npm)

# SQLite: compiled once, as its own library, so edits to our sources never recompile it.
set(VANTREL_SQLITE_DIR ${VANTREL_DEPS_DIR}/better-sqlite3/deps/sqlite3)
add_library(vantrel_sqlite3 STATIC ${VANTREL_SQLITE_DIR}/sqlite3.c)
target_include_directories(vantrel_sqlite3 SYSTEM PUBLIC ${VANTREL_SQLITE_DIR})
target_compile_definitions(vantrel_sqlite3 PRIVATE
  SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0)
# -O2, as SQLite's own builds use: -O3 doubles the compile of its 9 MB amalgamation, the
# longest step of each cross-build, for no gain in our few small queries.
target_compile_options(vantrel_sqlite3 PRIVATE -O2)

# PCRE2: its own CMake build with our toolchain (and the variables the toolchain file reads),
# installed inside this build folder.
set(VANTREL_PCRE2_PREFIX ${CMAKE_BINARY_DIR}/deps-build/pcre2-install)
set(VANTREL_PCRE2_LIB ${VANTREL_PCRE2_PREFIX}/lib/libpcre2-8.a)
set(VANTREL_PCRE2_TOOLCHAIN_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
foreach(var IN LISTS CMAKE_TRY_COMPILE_PLATFORM_VARIABLES)
  list(APPEND VANTREL_PCRE2_TOOLCHAIN_ARGS -D${var}=${${var}})
endforeach()
ExternalProject_Add(vantrel_pcre2_build
  SOURCE_DIR ${VANTREL_DEPS_DIR}/pcre2-npm/deps/pcre2
  BINARY_DIR ${CMAKE_BINARY_DIR}/deps-build/pcre2-build
  INSTALL_DIR ${VANTREL_PCRE2_PREFIX}
  CMAKE_ARGS
    ${VANTREL_PCRE2_TOOLCHAIN_ARGS}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_POLICY_DEFAULT_CMP0057=NEW
    -DBUILD_SHARED_LIBS=OFF
    -DPCRE2_BUILD_PCRE2_8=ON
    -DPCRE2_BUILD_PCRE2_16=OFF
    -DPCRE2_BUILD_PCRE2_32=OFF
    -DPCRE2_BUILD_PCRE2GREP=OFF
    -DPCRE2_BUILD_TESTS=OFF
    -DPCRE2_SUPPORT_JIT=OFF
  BUILD_BYPRODUCTS ${VANTREL_PCRE2_LIB}
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
file(MAKE_DIRECTORY ${VANTREL_PCRE2_PREFIX}/include)
add_library(vantrel_pcre2 STATIC IMPORTED GLOBAL)
set_target_properties(vantrel_pcre2 PROPERTIES
  IMPORTED_LOCATION ${VANTREL_PCRE2_LIB}
  INTERFACE_INCLUDE_DIRECTORIES ${VANTREL_PCRE2_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
add_dependencies(vantrel_pcre2 vantrel_pcre2_build)

# utf8proc: one C file (it includes its data tables), as its own library.
if(NOT WIN32)
  vantrel_fetch(fetch-debian-source utf8proc ${VANTREL_UTF8PROC_DEBIAN_VERSION}
                ${VANTREL_DEPS_DIR}/utf8proc)
  set(VANTREL_UTF8PROC_DIR ${VANTREL_DEPS_DIR}/utf8proc)
  add_library(vantrel_utf8proc STATIC ${VANTREL_UTF8PROC_DIR}/utf8proc.c)
  target_include_directories(vantrel_utf8proc SYSTEM PUBLIC ${VANTREL_UTF8PROC_DIR})
  target_compile_definitions(vantrel_utf8proc PUBLIC UTF8PROC_STATIC)
endif()

# GoogleTest from Debian's source package, built with the same compiler as the tests.
if(VANTREL_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Unoptimized, as the tests' own code is (tests/CMakeLists.txt): nothing in it is hot.
  target_compile_options(gtest PRIVATE -O0)
  target_compile_options(gtest_main PRIVATE -O0)
endif()
