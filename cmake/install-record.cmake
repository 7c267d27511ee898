# Runs at install time, after everything else is installed: adds "file SHA256 PATH" to
# VANTREL_INSTALL_RECORD for each installed file (CMAKE_INSTALL_MANIFEST_FILES, without
# DESTDIR), so that cmake/uninstall.cmake removes a file only while it is as this install left
# it: one that another install has since replaced, or that the user edited, stays.
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/text-lines.cmake")

set(vantrel_destdir "$ENV{DESTDIR}")
# The paths hold no ";" (cmake/install-folders.cmake refused those), so ";" parts the list.
string(REPLACE ";" "\n" vantrel_installed "${CMAKE_INSTALL_MANIFEST_FILES}")
set(vantrel_hashes "")
while(NOT vantrel_installed STREQUAL "")
  vantrel_pop_line(vantrel_installed vantrel_file)
  if(EXISTS "${vantrel_destdir}${vantrel_file}" AND NOT IS_DIRECTORY "${vantrel_destdir}${vantrel_file}")
    file(SHA256 "${vantrel_destdir}${vantrel_file}" vantrel_hash)
    string(APPEND vantrel_hashes "file ${vantrel_hash} ${vantrel_file}\n")
  endif()
endwhile()
file(APPEND "${VANTREL_INSTALL_RECORD}" "${vantrel_hashes}")
