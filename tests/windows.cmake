# The test suite of the Windows build: the unit tests, compiled for Windows, and the Windows
# end-to-end tests of vantrel.exe. Cross-built, they run under Wine (CMAKE_CROSSCOMPILING_EMULATOR),
# where Unix paths are reached through drive Z:.
if(CMAKE_CROSSCOMPILING)
  set(VANTREL_HOST_DRIVE "Z:")
else()
  set(VANTREL_HOST_DRIVE "")
endif()

# The fake desktop programs: one .exe, copied under each name the tool may start. Found only
# through PATH and PATHEXT, since the names are given without ".exe".
add_executable(vantrel_fake_tool fakes/fake_tool-win32.cpp)
target_compile_options(vantrel_fake_tool PRIVATE ${VANTREL_WARNINGS})
target_compile_definitions(vantrel_fake_tool PRIVATE ${VANTREL_PLATFORM_DEFINITIONS})
target_link_options(vantrel_fake_tool PRIVATE -municode)
set(VANTREL_FAKE_DIR ${CMAKE_BINARY_DIR}/fakes)
set(VANTREL_FAKE_NAMES explorer wt)
set(VANTREL_FAKE_COMMANDS COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_FAKE_DIR})
foreach(name IN LISTS VANTREL_FAKE_NAMES)
  list(APPEND VANTREL_FAKE_COPIES ${VANTREL_FAKE_DIR}/${name}.exe)
  list(APPEND VANTREL_FAKE_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantrel_fake_tool> ${VANTREL_FAKE_DIR}/${name}.exe)
endforeach()
# A fake cmd in a folder of its own, for the tests that want it before the real one.
set(VANTREL_FAKE_CMD_DIR ${CMAKE_BINARY_DIR}/fakes-cmd)
list(APPEND VANTREL_FAKE_COPIES ${VANTREL_FAKE_CMD_DIR}/cmd.exe)
list(APPEND VANTREL_FAKE_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_FAKE_CMD_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantrel_fake_tool> ${VANTREL_FAKE_CMD_DIR}/cmd.exe)
add_custom_command(OUTPUT ${VANTREL_FAKE_COPIES} ${VANTREL_FAKE_COMMANDS}
  DEPENDS vantrel_fake_tool VERBATIM)
add_custom_target(vantrel_fakes ALL DEPENDS ${VANTREL_FAKE_COPIES})

# Runs a registered command line as the shell would, for the installer's test
# (tests/ship/windows_package_test.sh).
add_executable(vantrel_run_command_line tools/run_command_line-win32.cpp)
target_compile_options(vantrel_run_command_line PRIVATE ${VANTREL_WARNINGS})
target_link_options(vantrel_run_command_line PRIVATE -municode)

file(GLOB VANTREL_WINDOWS_E2E_TESTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/e2e-windows/*_test.cpp)

function(vantrel_add_windows_test_binary name sources)
  add_executable(${name} ${sources} ${VANTREL_TEST_SUPPORT})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VANTREL_WARNINGS})
  target_link_libraries(${name} PRIVATE vantrel_core GTest::gtest GTest::gtest_main)
  vantrel_test_code(${name})
  target_compile_definitions(${name} PRIVATE
    VANTREL_BIN="${VANTREL_HOST_DRIVE}$<TARGET_FILE:vantrel>"
    VANTREL_BIN_SIM_MACOS=""
    VANTREL_BIN_SIM_WINDOWS=""
    VANTREL_HOST_BIN="${VANTREL_HOST_DRIVE}$<TARGET_FILE:vantrel-browser-host>"
    VANTREL_HOST_BIN_SIM_MACOS=""
    VANTREL_HOST_BIN_SIM_WINDOWS=""
    VANTREL_LINK_BIN="${VANTREL_HOST_DRIVE}$<TARGET_FILE:vantrel-link>"
    VANTREL_FAKE_DIR="${VANTREL_HOST_DRIVE}${VANTREL_FAKE_DIR}"
    VANTREL_FAKE_CMD_DIR="${VANTREL_HOST_DRIVE}${VANTREL_FAKE_CMD_DIR}"
    VANTREL_SOURCE_DIR="${VANTREL_HOST_DRIVE}${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} vantrel vantrel-browser-host vantrel-link vantrel_fakes)
  # VANTREL_TEST_DRIVE names the drive letters that the Wine prefix maps to scratch folders;
  # tests that need a drive letter skip without it.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 RESOURCE_LOCK vantrel_test_drive
               ENVIRONMENT "VANTREL_TEST_DRIVE=${VANTREL_TEST_DRIVE}")
endfunction()

set(VANTREL_TEST_DRIVE "" CACHE STRING
  "Drive letters (GH) mapped to scratch folders for the tests, the first the usual one")
vantrel_add_windows_test_binary(unit_tests "${VANTREL_UNIT_TESTS}")
vantrel_add_windows_test_binary(e2e_tests "${VANTREL_WINDOWS_E2E_TESTS}")
