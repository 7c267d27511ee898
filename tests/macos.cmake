# The unit tests of the macOS cross-build, compiled and linked against macOS's own headers and
# libraries so that the test code stays portable. This machine cannot run them; on a Mac they
# run from the build folder (build/macos/arm64/tests/unit_tests), with the fake programs here.
add_executable(vantrel_fake_tool fakes/fake_tool.cpp)
target_compile_options(vantrel_fake_tool PRIVATE ${VANTREL_WARNINGS})

add_executable(unit_tests ${VANTREL_UNIT_TESTS} ${VANTREL_TEST_SUPPORT})
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(unit_tests PRIVATE ${VANTREL_WARNINGS})
target_link_libraries(unit_tests PRIVATE vantrel_core GTest::gtest GTest::gtest_main)
vantrel_test_code(unit_tests)
target_compile_definitions(unit_tests PRIVATE
  VANTREL_BIN="$<TARGET_FILE:vantrel>"
  VANTREL_BIN_SIM_MACOS=""
  VANTREL_BIN_SIM_WINDOWS=""
  VANTREL_HOST_BIN="$<TARGET_FILE:vantrel-browser-host>"
  VANTREL_HOST_BIN_SIM_MACOS=""
  VANTREL_HOST_BIN_SIM_WINDOWS=""
  VANTREL_LINK_BIN="$<TARGET_FILE:vantrel-link>"
  VANTREL_FAKE_DIR="${CMAKE_BINARY_DIR}/fakes"
  VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(unit_tests vantrel vantrel_fake_tool)
