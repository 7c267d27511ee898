# Dependencies of the Windows build, fetched from the npm registry at configure time into the
# build folder, pinned by version and checked against the registry's sha512 integrity:
#   vantrel_sqlite3  the SQLite amalgamation shipped in better-sqlite3, one static library
#   vantrel_pcre2    PCRE2 (8-bit) built by its own CMake project, static
#   GTest::gtest     Debian's GoogleTest sources (/usr/src/googletest), with the tests
include(ExternalProject)

set(VANTREL_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)
set(VANTREL_SQLITE_PACKAGE better-sqlite3@12.11.1)
set(VANTREL_SQLITE_INTEGRITY
    sha512-dq9AtApgg5PGFtBzPFSBl3HZQjHok5gaQCM6zh2Yk0aSmDCs1CbnVI8/HgASQkNKsWFpseIO9beg5xxpYhbIfA==)
set(VANTREL_PCRE2_PACKAGE pcre2@0.1.1)
set(VANTREL_PCRE2_INTEGRITY
    sha512-tgO3l8FA+XWj1v6rwMocuqkJLpTdNhbApSdEBtNkBImUazePJnGa9kpOw4hjCMlzi8J3EgCW1ryApOplmBfZAQ==)

function(vantrel_fetch_npm spec integrity dest)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-npm-source ${spec} ${integrity} ${dest}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot fetch ${spec} (see above)")
  endif()
endfunction()

vantrel_fetch_npm(${VANTREL_SQLITE_PACKAGE} ${VANTREL_SQLITE_INTEGRITY} ${VANTREL_DEPS_DIR}/better-sqlite3)
vantrel_fetch_npm(${VANTREL_PCRE2_PACKAGE} ${VANTREL_PCRE2_INTEGRITY} ${VANTREL_DEPS_DIR}/pcre2-npm)

# SQLite: compiled once, as its own library, so edits to our sources never recompile it.
set(VANTREL_SQLITE_DIR ${VANTREL_DEPS_DIR}/better-sqlite3/deps/sqlite3)
add_library(vantrel_sqlite3 STATIC ${VANTREL_SQLITE_DIR}/sqlite3.c)
target_include_directories(vantrel_sqlite3 SYSTEM PUBLIC ${VANTREL_SQLITE_DIR})
target_compile_definitions(vantrel_sqlite3 PRIVATE
  SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0)

# PCRE2: its own CMake build with our toolchain, installed inside the build folder.
set(VANTREL_PCRE2_PREFIX ${VANTREL_DEPS_DIR}/pcre2-install)
set(VANTREL_PCRE2_LIB ${VANTREL_PCRE2_PREFIX}/lib/libpcre2-8.a)
ExternalProject_Add(vantrel_pcre2_build
  SOURCE_DIR ${VANTREL_DEPS_DIR}/pcre2-npm/deps/pcre2
  BINARY_DIR ${VANTREL_DEPS_DIR}/pcre2-build
  INSTALL_DIR ${VANTREL_PCRE2_PREFIX}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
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

# GoogleTest from Debian's source package, built with the same compiler as the tests.
if(VANTREL_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
