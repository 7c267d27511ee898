# Included at install time: sets vantrel_chromium_root and vantrel_chromium_subdirs (the
# Chromium-family browsers read the host's manifest in each "${vantrel_chromium_root}/<subdir>")
# and vantrel_firefox_dir, for an install under CMAKE_INSTALL_PREFIX. The paths stay out of
# CMake lists: a "[" or "\" in a path would change how a list splits. Only the fixed subfolder
# names are a list.
#
# A prefix inside the home folder (`make install PREFIX=~/.local`) is that user's own install:
# the manifests go into the user's browser folders, which need no root. Any other prefix, and
# every staged install (DESTDIR: packages), gets the system-wide folders: Chromium-family
# browsers read those only from fixed folders under /etc, whatever the prefix; Firefox reads
# /usr/lib/mozilla/native-messaging-hosts, which is the prefix's folder for /usr.
set(vantrel_home "$ENV{HOME}")
set(vantrel_user_install OFF)
# vantrel_resolved(PATH OUT): PATH with its links resolved, the part that does not exist yet
# (a prefix the install is about to create) kept as it is below its deepest existing folder.
function(vantrel_resolved path out)
  cmake_path(NORMAL_PATH path)
  set(rest "")
  while(NOT EXISTS "${path}" AND NOT path STREQUAL "/")
    cmake_path(GET path FILENAME name)
    cmake_path(GET path PARENT_PATH parent)
    if(parent STREQUAL path OR parent STREQUAL "")
      break()
    endif()
    if(NOT name STREQUAL "")
      set(rest "/${name}${rest}")
    endif()
    set(path "${parent}")
  endwhile()
  file(REAL_PATH "${path}" path)
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${out} "${path}${rest}" PARENT_SCOPE)
endfunction()
# In the home, compared by resolved paths: a home reached through a link (/home -> /var/home)
# holds the prefix however either is spelt.
if("$ENV{DESTDIR}" STREQUAL "" AND IS_ABSOLUTE "${vantrel_home}" AND NOT vantrel_home STREQUAL "/")
  cmake_path(IS_PREFIX vantrel_home "${CMAKE_INSTALL_PREFIX}" NORMALIZE vantrel_user_install)
  if(NOT vantrel_user_install)
    vantrel_resolved("${vantrel_home}" vantrel_real_home)
    vantrel_resolved("${CMAKE_INSTALL_PREFIX}" vantrel_real_prefix)
    cmake_path(IS_PREFIX vantrel_real_home "${vantrel_real_prefix}" NORMALIZE vantrel_user_install)
  endif()
endif()

if(vantrel_user_install)
  set(vantrel_config "$ENV{XDG_CONFIG_HOME}")
  if(NOT IS_ABSOLUTE "${vantrel_config}")
    set(vantrel_config "${vantrel_home}/.config")
  endif()
  cmake_path(NORMAL_PATH vantrel_config)
  string(REGEX REPLACE "(.)/$" "\\1" vantrel_chromium_root "${vantrel_config}")
  set(vantrel_chromium_subdirs
    google-chrome/NativeMessagingHosts
    chromium/NativeMessagingHosts
    microsoft-edge/NativeMessagingHosts
    BraveSoftware/Brave-Browser/NativeMessagingHosts)
  set(vantrel_firefox_dir "${vantrel_home}/.mozilla/native-messaging-hosts")
  cmake_path(NORMAL_PATH vantrel_firefox_dir)
else()
  set(vantrel_chromium_root /etc)
  set(vantrel_chromium_subdirs
    opt/chrome/native-messaging-hosts
    chromium/native-messaging-hosts
    opt/edge/native-messaging-hosts
    brave/native-messaging-hosts)
  set(vantrel_firefox_dir "${CMAKE_INSTALL_PREFIX}/lib/mozilla/native-messaging-hosts")
endif()
