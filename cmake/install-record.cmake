# Runs at install time, after everything else is installed: adds "file SHA256 PATH" to the new
# record (VANTREL_INSTALL_RECORD.new) for each installed file (CMAKE_INSTALL_MANIFEST_FILES,
# without DESTDIR), so that cmake/uninstall.cmake removes a file only while it is as this
# install left it: one that another install has since replaced, or that the user edited, stays.
# An earlier install into the same DESTDIR and prefix is carried over: the folders it created and the
# desktop database it made (which this install found in place), and its files that this install
# did not write again. One uninstall then removes both, down to the folders. Only then does the
# new record replace VANTREL_INSTALL_RECORD, so an install that stops before this point leaves
# the earlier record whole.
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/text-lines.cmake")

set(vantrel_destdir "$ENV{DESTDIR}")
# The paths hold no ";" (cmake/install-folders.cmake refused those), so ";" parts the list.
string(REPLACE ";" "\n" vantrel_installed "${CMAKE_INSTALL_MANIFEST_FILES}")
set(vantrel_hashes "")
set(vantrel_written "\n")
while(NOT vantrel_installed STREQUAL "")
  vantrel_pop_line(vantrel_installed vantrel_file)
  if(EXISTS "${vantrel_destdir}${vantrel_file}" AND NOT IS_DIRECTORY "${vantrel_destdir}${vantrel_file}")
    file(SHA256 "${vantrel_destdir}${vantrel_file}" vantrel_hash)
    string(APPEND vantrel_hashes "file ${vantrel_hash} ${vantrel_file}\n")
    string(APPEND vantrel_written "${vantrel_file}\n")
  endif()
endwhile()

set(vantrel_new "${VANTREL_INSTALL_RECORD}.new")
file(READ "${vantrel_new}" vantrel_record)
if(EXISTS "${VANTREL_INSTALL_RECORD}")
  file(READ "${VANTREL_INSTALL_RECORD}" vantrel_earlier)
  vantrel_pop_line(vantrel_record vantrel_destdir_line)
  vantrel_pop_line(vantrel_record vantrel_prefix_line)
  vantrel_pop_line(vantrel_earlier vantrel_earlier_destdir_line)
  vantrel_pop_line(vantrel_earlier vantrel_earlier_prefix_line)
  set(vantrel_carried "")
  if(vantrel_earlier_destdir_line STREQUAL vantrel_destdir_line AND
     vantrel_earlier_prefix_line STREQUAL vantrel_prefix_line)
    while(NOT vantrel_earlier STREQUAL "")
      vantrel_pop_line(vantrel_earlier vantrel_line)
      if(vantrel_line MATCHES "^(folder|made) ")
        string(FIND "\n${vantrel_record}" "\n${vantrel_line}\n" vantrel_at)
        if(vantrel_at EQUAL -1)
          string(APPEND vantrel_carried "${vantrel_line}\n")
        endif()
      elseif(vantrel_line MATCHES "^file [0-9a-f]+ (.+)$")
        string(FIND "${vantrel_written}" "\n${CMAKE_MATCH_1}\n" vantrel_at)
        if(vantrel_at EQUAL -1)
          string(APPEND vantrel_hashes "${vantrel_line}\n")
        endif()
      endif()
    endwhile()
  endif()
  set(vantrel_record
      "${vantrel_destdir_line}\n${vantrel_prefix_line}\n${vantrel_record}${vantrel_carried}")
endif()
file(WRITE "${vantrel_new}" "${vantrel_record}${vantrel_hashes}")
file(RENAME "${vantrel_new}" "${VANTREL_INSTALL_RECORD}")
