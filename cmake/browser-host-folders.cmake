# Included at install time: sets vantrel_chromium_dirs and vantrel_firefox_dir, the folders
# where the browsers read the host's manifests for an install under CMAKE_INSTALL_PREFIX.
#
# A prefix inside the home folder (`make install PREFIX=~/.local`) is that user's own install:
# the manifests go into the user's browser folders, which need no root. Any other prefix, and
# every staged install (DESTDIR: packages), gets the system-wide folders: Chromium-family
# browsers read those only from fixed folders under /etc, whatever the prefix; Firefox reads
# /usr/lib/mozilla/native-messaging-hosts, which is the prefix's folder for /usr.
set(vantrel_home "$ENV{HOME}")
set(vantrel_user_install OFF)
if("$ENV{DESTDIR}" STREQUAL "" AND IS_ABSOLUTE "${vantrel_home}" AND NOT vantrel_home STREQUAL "/")
  cmake_path(IS_PREFIX vantrel_home "${CMAKE_INSTALL_PREFIX}" NORMALIZE vantrel_user_install)
endif()

if(vantrel_user_install)
  set(vantrel_config "$ENV{XDG_CONFIG_HOME}")
  if(NOT IS_ABSOLUTE "${vantrel_config}")
    set(vantrel_config "${vantrel_home}/.config")
  endif()
  cmake_path(NORMAL_PATH vantrel_config)
  string(REGEX REPLACE "/$" "" vantrel_config "${vantrel_config}")
  set(vantrel_chromium_dirs
    "${vantrel_config}/google-chrome/NativeMessagingHosts"
    "${vantrel_config}/chromium/NativeMessagingHosts"
    "${vantrel_config}/microsoft-edge/NativeMessagingHosts"
    "${vantrel_config}/BraveSoftware/Brave-Browser/NativeMessagingHosts")
  set(vantrel_firefox_dir "${vantrel_home}/.mozilla/native-messaging-hosts")
  cmake_path(NORMAL_PATH vantrel_firefox_dir)
else()
  set(vantrel_chromium_dirs
    /etc/opt/chrome/native-messaging-hosts
    /etc/chromium/native-messaging-hosts
    /etc/opt/edge/native-messaging-hosts
    /etc/brave/native-messaging-hosts)
  set(vantrel_firefox_dir "${CMAKE_INSTALL_PREFIX}/lib/mozilla/native-messaging-hosts")
endif()
