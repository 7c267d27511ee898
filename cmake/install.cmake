include(${CMAKE_CURRENT_LIST_DIR}/debian-buildflags.cmake)

# What `cmake --install` puts under the prefix (DESTDIR honoured), and the Debian package that
# `cpack` makes of the same tree.
include(GNUInstallDirs)

# `make uninstall` (cmake/uninstall.cmake) goes by the install's record, install_record.txt in
# the build: the DESTDIR, the folders the install created, the desktop database when the
# install made it, and a checksum of every installed file. This rule runs first:
# cmake/install-folders.cmake refuses a path it could not record, then starts the new record
# beside the last one (install_record.txt.new); the last rule of this file
# (cmake/install-record.cmake) adds the checksums and only then puts it in the last one's
# place, so an install that fails or is stopped half-way leaves the earlier record as it was.
# cpack installs from the same build into its staging folder: its record (which nothing reads)
# goes elsewhere, so the user's install stays removable (cmake/cpack-project.cmake).
if(NOT WIN32)
  install(CODE "
    if(DEFINED ENV{VANTREL_CPACK_INSTALL})
      set(VANTREL_INSTALL_RECORD \"${PROJECT_BINARY_DIR}/CMakeFiles/cpack_install_record.txt\")
    else()
      set(VANTREL_INSTALL_RECORD \"${PROJECT_BINARY_DIR}/install_record.txt\")
    endif()
    set(VANTREL_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(VANTREL_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(VANTREL_INSTALL_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
    set(VANTREL_APPLE \"${APPLE}\")
  ")
  install(SCRIPT cmake/install-folders.cmake)
endif()

install(TARGETS vantrel vantrel-browser-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program the desktop entry (and on Windows the link's registry key) starts for a link. On
# macOS the link handler applet starts vantrel itself, whose notifications show every result.
if(NOT APPLE)
  install(TARGETS vantrel-link RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# What a user needs for the one click without the source tree: the browser extension as the zip
# that a browser loads unpacked (scripts/package-extension; the version is the extension's own),
# and the bookmarklet's page. In share/vantrel (the Windows packages carry them beside the
# program: cmake/windows-package.cmake). The same run makes the stores' zips beside it, the
# Firefox one with the add-on ID VANTREL_FIREFOX_EXTENSION_ID; `make dist` ships them.
file(STRINGS ${PROJECT_SOURCE_DIR}/browser-extension/manifest.json vantrel_extension_version
     REGEX "\"version\":")
string(REGEX REPLACE ".*\"version\": *\"([^\"]*)\".*" "\\1" vantrel_extension_version
       "${vantrel_extension_version}")
set(VANTREL_EXTENSION_ZIP ${PROJECT_BINARY_DIR}/vantrel-extension-${vantrel_extension_version}.zip)
set(VANTREL_EXTENSION_STORE_ZIPS
    ${PROJECT_BINARY_DIR}/vantrel-store-chromium-${vantrel_extension_version}.zip
    ${PROJECT_BINARY_DIR}/vantrel-store-firefox-${vantrel_extension_version}.zip)
file(GLOB_RECURSE vantrel_extension_files ${PROJECT_SOURCE_DIR}/browser-extension/*)
# scripts/package-extension needs bash and Python: a build without them (Visual Studio on
# Windows itself) goes without the zips.
find_program(VANTREL_BASH_FOR_EXTENSION bash)
find_program(VANTREL_PYTHON3 python3)
if(VANTREL_BASH_FOR_EXTENSION AND VANTREL_PYTHON3)
  set(firefox_id_option)
  if(NOT VANTREL_FIREFOX_EXTENSION_ID STREQUAL "")
    set(firefox_id_option --firefox-id ${VANTREL_FIREFOX_EXTENSION_ID})
  endif()
  add_custom_command(OUTPUT ${VANTREL_EXTENSION_ZIP} ${VANTREL_EXTENSION_STORE_ZIPS}
    COMMAND ${VANTREL_BASH_FOR_EXTENSION} ${PROJECT_SOURCE_DIR}/scripts/package-extension
            ${firefox_id_option} ${PROJECT_BINARY_DIR}
    DEPENDS ${vantrel_extension_files} ${PROJECT_SOURCE_DIR}/scripts/package-extension
    COMMENT "Building ${VANTREL_EXTENSION_ZIP} and the stores' zips" VERBATIM)
  add_custom_target(extension-zip ALL DEPENDS ${VANTREL_EXTENSION_ZIP} ${VANTREL_EXTENSION_STORE_ZIPS})
  if(NOT WIN32)
    install(FILES ${VANTREL_EXTENSION_ZIP} DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel)
  endif()
else()
  message(STATUS "bash or python3 not found: no browser extension zip in this build")
  add_custom_target(extension-zip)
endif()
if(NOT WIN32)
  install(FILES bookmarklet/install.html RENAME bookmarklet.html
          DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel)
endif()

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
  # target system (the package's postinst). The database is shared with every other entry of
  # the folder, so it is no installed file: the record notes when this install made it, and
  # `make uninstall` rebuilds it (and removes it only when it made it and nothing is left in it).
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      find_program(_vantrel_update_desktop_database update-desktop-database)
      if(_vantrel_update_desktop_database)
        set(_vantrel_applications \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
        if(NOT EXISTS \"\${_vantrel_applications}/mimeinfo.cache\")
          file(APPEND \"\${VANTREL_INSTALL_RECORD}.new\" \"made \${_vantrel_applications}/mimeinfo.cache\\n\")
        endif()
        execute_process(COMMAND \${_vantrel_update_desktop_database} -q
                        \"\${_vantrel_applications}\")
      endif()
    endif()
  ")
endif()

# The browser host's manifest templates with the extension IDs this build allows, which every
# installer of its packages fills in (cmake/browser-host-templates.cmake): in browser-host/.
include(${PROJECT_SOURCE_DIR}/cmake/browser-host-templates.cmake)
vantrel_browser_host_templates(${PROJECT_BINARY_DIR}/browser-host)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/browser-host/chromium.json.in
  ${PROJECT_SOURCE_DIR}/packaging/browser-host/firefox.json.in)

# The browser host's native-messaging manifests, naming the installed host by its absolute
# path (the prefix is known only at install time; DESTDIR is not part of it). Where they go
# (the folders under /etc, or the user's own browser folders for a prefix in the home folder):
# cmake/install-browser-host.cmake.
if(NOT APPLE AND NOT WIN32)
  install(CODE "
    set(VANTREL_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
    set(VANTREL_TEMPLATE_DIR \"${PROJECT_BINARY_DIR}/browser-host\")
    set(VANTREL_MANIFEST_DIR \"${PROJECT_BINARY_DIR}/browser-host-manifests\")
    set(VANTREL_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  ")
  install(SCRIPT cmake/install-browser-host.cmake)

  # The file managers' entries for vantrel-link's verbs (GNOME Files' scripts, Nemo's actions,
  # Dolphin's service menu), naming the installed vantrel-link by its absolute path: in the
  # user's data folder for a prefix in the home folder, else under the prefix's share
  # (cmake/install-file-manager.cmake, cmake/file-manager-folders.cmake).
  install(CODE "
    set(VANTREL_ENTRY_DIR \"${PROJECT_BINARY_DIR}/file-manager-entries\")
    set(VANTREL_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  ")
  install(SCRIPT cmake/install-file-manager.cmake)
endif()

# Last: the checksum of every installed file, for `make uninstall`.
if(NOT WIN32)
  install(SCRIPT cmake/install-record.cmake)
endif()

# Debian package: `make package`, or `cpack` in a build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "The vantrel authors")
set(CPACK_PACKAGE_CONTACT "The vantrel authors <vantrel@vantrel.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Open the local synced copy of a Google Drive or Docs address")
set(CPACK_PACKAGE_DESCRIPTION
    "vantrel takes the web address of a Google Drive folder, file or Docs\n\
document, finds the local copy kept by Google Drive for desktop, and opens\n\
its folder in the file manager or a terminal, or prints the path. It\n\
registers itself as the handler of vantrel: links.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The package is laid out under /usr; installing with DESTDIR keeps CMAKE_INSTALL_PREFIX at
# /usr during packaging, which the zsh rule above relies on.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# Depends: the packages that hold the shared libraries the binary was linked with (the C
# library; SQLite, utf8proc and PCRE2 too when VANTREL_STATIC_DEPS is off), with the versions
# dpkg-shlibdeps reads off them. The libraries linked statically are named by
# Static-Built-Using instead (cmake/deb-package-fields.cmake).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, desktop-file-utils, libnotify-bin")
# The browser host's manifests under /etc are conffiles: an administrator's edit survives an
# upgrade.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/postrm
    ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian's own files (copyright, notices, changelog, compressed manual pages, lintian's
# overrides) added to the staged tree, then the Static-Built-Using field to the package.
set(CPACK_VANTREL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VANTREL_CXX_COMPILER ${CMAKE_CXX_COMPILER})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-package-files.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-package-fields.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project.cmake)
include(CPack)
