# Included at install time after browser-host-folders.cmake (which decides whether the install
# is the user's own: vantrel_user_install): sets the folders where the Linux file managers read
# the entries of vantrel-link's verbs, for an install under CMAKE_INSTALL_PREFIX.
#   vantrel_nautilus_dir  GNOME Files' scripts, read per user only: empty for a system install
#   vantrel_nemo_dir      Nemo's actions
#   vantrel_kio_dir       Dolphin's (KIO's) service menus
# The user's own install puts them in the user's data folder (XDG_DATA_HOME, by default
# ~/.local/share), where the file managers read a user's entries, whatever the prefix. Any
# other install, and every staged one, puts Nemo's and Dolphin's under the prefix's data folder
# (for /usr, /usr/share), which they read through XDG_DATA_DIRS. Set before: VANTREL_INSTALL_DATADIR.
if(vantrel_user_install)
  set(vantrel_user_data "$ENV{XDG_DATA_HOME}")
  if(NOT IS_ABSOLUTE "${vantrel_user_data}")
    set(vantrel_user_data "${vantrel_home}/.local/share")
  endif()
  cmake_path(NORMAL_PATH vantrel_user_data)
  string(REGEX REPLACE "(.)/$" "\\1" vantrel_user_data "${vantrel_user_data}")
  set(vantrel_nautilus_dir "${vantrel_user_data}/nautilus/scripts")
  set(vantrel_nemo_dir "${vantrel_user_data}/nemo/actions")
  set(vantrel_kio_dir "${vantrel_user_data}/kio/servicemenus")
else()
  set(vantrel_nautilus_dir "")
  set(vantrel_nemo_dir "${CMAKE_INSTALL_PREFIX}/${VANTREL_INSTALL_DATADIR}/nemo/actions")
  set(vantrel_kio_dir "${CMAKE_INSTALL_PREFIX}/${VANTREL_INSTALL_DATADIR}/kio/servicemenus")
endif()
