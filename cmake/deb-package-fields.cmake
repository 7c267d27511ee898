# Run by cpack (CPACK_POST_BUILD_SCRIPTS) on the Debian package it made: adds the field that
# cpack cannot write, Static-Built-Using, naming the source packages and versions of the
# libraries the programs are linked with statically (scripts/third-party-notices), so that a
# security fix of one of them can be traced to the rebuild it needs.
include("${CMAKE_CURRENT_LIST_DIR}/deb-package-run.cmake")

execute_process(
  COMMAND "${CPACK_VANTREL_SOURCE_DIR}/scripts/third-party-notices" static-built-using
          --cxx "${CPACK_VANTREL_CXX_COMPILER}"
  OUTPUT_VARIABLE static_built_using OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR static_built_using STREQUAL "")
  message(FATAL_ERROR "deb-package-fields: no Static-Built-Using (scripts/third-party-notices)")
endif()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  vantrel_run(dpkg-deb --raw-extract "${deb}" "${tree}")
  file(READ "${tree}/DEBIAN/control" control)
  string(STRIP "${control}" control)
  file(WRITE "${tree}/DEBIAN/control" "${control}\nStatic-Built-Using: ${static_built_using}\n")
  vantrel_run(dpkg-deb --root-owner-group -Zxz --build "${tree}" "${deb}")
  file(REMOVE_RECURSE "${tree}")
endforeach()
