# The Windows installer and the portable zip of the cross-built programs, in the build
# folder: `cmake --build <build> --target package-windows` (`make package-windows`). wixl and
# msibuild (msitools) and groff come from `scripts/install-deps windows`.
find_program(VANTREL_BASH_FOR_PACKAGES bash REQUIRED)
set(VANTREL_MSI ${PROJECT_BINARY_DIR}/vantrel-${PROJECT_VERSION}-x64.msi)
set(VANTREL_ZIP ${PROJECT_BINARY_DIR}/vantrel-${PROJECT_VERSION}-windows-x64.zip)
set(windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
# The host's manifest templates as this build writes them (cmake/install.cmake).
set(browser_host_templates ${PROJECT_BINARY_DIR}/browser-host/chromium.json.in
    ${PROJECT_BINARY_DIR}/browser-host/firefox.json.in)
# Both carry the extension zip (made beside the programs: cmake/install.cmake) and the
# bookmarklet's page.
set(one_click_files extension-zip ${VANTREL_EXTENSION_ZIP}
    ${PROJECT_SOURCE_DIR}/bookmarklet/install.html)

configure_file(doc/vantrel.1.in ${PROJECT_BINARY_DIR}/doc/vantrel.1 @ONLY)

# The licences of what the programs have built in (scripts/third-party-notices), beside the
# programs, where build-msi and build-zip take them, with vantrel's LICENSE.
set(VANTREL_NOTICES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
file(GLOB third_party_texts ${PROJECT_SOURCE_DIR}/packaging/third-party/*)
add_custom_command(OUTPUT ${VANTREL_NOTICES}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/third-party-notices notices windows ${VANTREL_NOTICES}
          --cxx ${CMAKE_CXX_COMPILER} --root deps=${VANTREL_DEPS_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/third-party-notices ${third_party_texts}
  COMMENT "Writing ${VANTREL_NOTICES}" VERBATIM)
list(APPEND one_click_files ${VANTREL_NOTICES} ${PROJECT_SOURCE_DIR}/LICENSE)

add_custom_command(OUTPUT ${VANTREL_MSI}
  COMMAND ${VANTREL_BASH_FOR_PACKAGES} ${windows_packaging}/build-msi
          ${PROJECT_VERSION} $<TARGET_FILE_DIR:vantrel> ${VANTREL_MSI}
  DEPENDS vantrel vantrel-link vantrel-browser-host ${windows_packaging}/vantrel.wxs
          ${windows_packaging}/build-msi ${browser_host_templates} ${one_click_files}
  COMMENT "Building ${VANTREL_MSI}" VERBATIM)
add_custom_command(OUTPUT ${VANTREL_ZIP}
  COMMAND ${VANTREL_BASH_FOR_PACKAGES} ${windows_packaging}/build-zip
          $<TARGET_FILE:vantrel> ${PROJECT_BINARY_DIR}/doc/vantrel.1 ${VANTREL_ZIP}
  DEPENDS vantrel vantrel-link vantrel-browser-host ${PROJECT_BINARY_DIR}/doc/vantrel.1
          ${windows_packaging}/build-zip ${browser_host_templates} ${one_click_files}
          ${windows_packaging}/install.ps1 ${windows_packaging}/uninstall.ps1
          ${windows_packaging}/README.txt
  COMMENT "Building ${VANTREL_ZIP}" VERBATIM)
add_custom_target(package-windows DEPENDS ${VANTREL_MSI} ${VANTREL_ZIP})
