# Runs at install time, before anything is installed: writes VANTREL_INSTALL_FOLDERS_FILE, the
# folders that this install is about to create (each folder an installed file lies in, and its
# parents, that do not exist yet), one a line, without DESTDIR. cmake/uninstall.cmake removes
# them again when they are empty. Set before: VANTREL_INSTALL_FOLDERS_FILE,
# VANTREL_INSTALL_BINDIR, VANTREL_INSTALL_MANDIR, VANTREL_INSTALL_DATADIR, VANTREL_APPLE.
set(vantrel_prefix "${CMAKE_INSTALL_PREFIX}")
# The prefix ends up inside JSON strings (the host's manifests), the desktop entry's folder and
# shell completions: one with a control character is refused before anything is written.
string(ASCII 1 vantrel_first_control)
string(ASCII 31 vantrel_last_control)
string(ASCII 127 vantrel_delete)
if(vantrel_prefix MATCHES "[${vantrel_first_control}-${vantrel_last_control}${vantrel_delete}]")
  message(FATAL_ERROR "The install prefix holds a control character (a line break, a tab): "
                      "choose another prefix.")
endif()
set(vantrel_data "${vantrel_prefix}/${VANTREL_INSTALL_DATADIR}")
set(vantrel_folders
  "${vantrel_prefix}/${VANTREL_INSTALL_BINDIR}"
  "${vantrel_prefix}/${VANTREL_INSTALL_MANDIR}/man1"
  "${vantrel_prefix}/${VANTREL_INSTALL_MANDIR}/ja/man1"
  "${vantrel_data}/bash-completion/completions"
  "${vantrel_data}/fish/vendor_completions.d"
  "${vantrel_data}/zsh/site-functions"
  "${vantrel_data}/zsh/vendor-completions"
  "${vantrel_data}/vantrel")
if(NOT VANTREL_APPLE)
  include("${CMAKE_CURRENT_LIST_DIR}/browser-host-folders.cmake")
  list(APPEND vantrel_folders "${vantrel_data}/applications" ${vantrel_chromium_dirs}
       "${vantrel_firefox_dir}")
endif()

set(vantrel_new_folders)
foreach(folder IN LISTS vantrel_folders)
  cmake_path(NORMAL_PATH folder)
  string(REGEX REPLACE "(.)/$" "\\1" folder "${folder}")
  while(NOT EXISTS "$ENV{DESTDIR}${folder}" AND NOT folder STREQUAL "/")
    list(APPEND vantrel_new_folders "${folder}")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES vantrel_new_folders)
string(REPLACE ";" "\n" vantrel_new_folders "${vantrel_new_folders}")
file(WRITE "${VANTREL_INSTALL_FOLDERS_FILE}" "${vantrel_new_folders}\n")
