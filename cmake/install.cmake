# What `cmake --install` puts under the prefix (DESTDIR honoured), and the Debian package that
# `cpack` makes of the same tree.
include(GNUInstallDirs)

install(TARGETS vantrel vantrel-browser-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page and the shell completions, for every system with man and those shells.
if(NOT WIN32)
  configure_file(doc/vantrel.1.in ${PROJECT_BINARY_DIR}/doc/vantrel.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/doc/vantrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The Japanese page under the same name in man/ja, where man looks first in a Japanese locale.
  configure_file(doc/vantrel.ja.1.in ${PROJECT_BINARY_DIR}/doc/vantrel.ja.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/doc/vantrel.ja.1 RENAME vantrel.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)

  install(FILES completions/vantrel.bash RENAME vantrel
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES completions/vantrel.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  # zsh reads site-functions under its own prefix (/usr/local, Homebrew); Debian's zsh reads
  # vendor-completions under /usr instead. The prefix is only known at install time.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(_vantrel_zsh_dir vendor-completions)
    else()
      set(_vantrel_zsh_dir site-functions)
    endif()
    file(INSTALL
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${_vantrel_zsh_dir}\"
         TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/completions/_vantrel\")
  ")
endif()

if(NOT APPLE AND NOT WIN32)
  install(FILES packaging/linux/vantrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Installed in place (no DESTDIR), the entry takes effect at once: the desktop database of the
  # prefix maps the "vantrel" scheme to it. Staged installs and packages leave that to the
  # target system (the package's postinst).
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      find_program(_vantrel_update_desktop_database update-desktop-database)
      if(_vantrel_update_desktop_database)
        execute_process(COMMAND \${_vantrel_update_desktop_database} -q
                        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
      endif()
    endif()
  ")
endif()

# The browser host's native-messaging manifests, naming the installed host by its absolute
# path (the prefix is known only at install time; DESTDIR is not part of it). Chromium-family
# browsers read system manifests only from fixed folders under /etc, whatever the prefix;
# Firefox reads /usr/lib/mozilla/native-messaging-hosts, which is the prefix's folder for /usr.
if(NOT APPLE AND NOT WIN32)
  install(CODE "
    set(VANTREL_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
    set(VANTREL_MANIFEST_DIR \"${PROJECT_BINARY_DIR}/browser-host-manifests\")
    set(VANTREL_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  ")
  install(SCRIPT cmake/install-browser-host.cmake)
endif()

# Debian package: `make package`, or `cpack` in a build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "vantrel")
set(CPACK_PACKAGE_CONTACT "vantrel maintainers <vantrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Open the local synced copy of a Google Drive or Docs address")
set(CPACK_PACKAGE_DESCRIPTION
    "vantrel takes the web address of a Google Drive folder, file or Docs document, finds the\n\
local copy kept by Google Drive for desktop, and opens its folder in the file manager or a\n\
terminal, or prints the path. It registers itself as the handler of vantrel: links.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The package is laid out under /usr; installing with DESTDIR keeps CMAKE_INSTALL_PREFIX at
# /usr during packaging, which the zsh rule above relies on.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
# Depends: the packages that hold the shared libraries the binary was linked with (SQLite,
# utf8proc, PCRE2, the C and C++ runtimes), with the versions dpkg-shlibdeps reads off them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
