# vantrel_run(COMMAND...): runs a command of the Debian package's cpack scripts
# (cmake/deb-package-files.cmake, cmake/deb-package-fields.cmake); a failure stops the packaging.
function(vantrel_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${CMAKE_CURRENT_FUNCTION_LIST_FILE}: ${command} failed")
  endif()
endfunction()
