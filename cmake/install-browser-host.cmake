# Runs at install time (cmake --install, cpack): writes the browser host's native-messaging
# manifests with the installed host's absolute path and installs them where each browser reads
# them on Linux (cmake/browser-host-folders.cmake). DESTDIR is honoured by file(INSTALL) and is
# never part of the path written into the manifests. Set before: VANTREL_SOURCE_DIR,
# VANTREL_TEMPLATE_DIR (the build's templates, with the extension IDs it allows:
# cmake/browser-host-templates.cmake), VANTREL_MANIFEST_DIR, VANTREL_INSTALL_BINDIR.
cmake_policy(VERSION 3.25)

include("${VANTREL_SOURCE_DIR}/cmake/browser-host-folders.cmake")

set(vantrel_host "${CMAKE_INSTALL_PREFIX}/${VANTREL_INSTALL_BINDIR}/vantrel-browser-host")
# Inside a JSON string: each backslash and double quote preceded by a backslash.
string(REPLACE "\\" "\\\\" vantrel_host_json "${vantrel_host}")
string(REPLACE "\"" "\\\"" vantrel_host_json "${vantrel_host_json}")

foreach(kind chromium firefox)
  file(READ "${VANTREL_TEMPLATE_DIR}/${kind}.json.in" text)
  string(REPLACE "@VANTREL_HOST_PATH@" "${vantrel_host_json}" text "${text}")
  file(WRITE "${VANTREL_MANIFEST_DIR}/${kind}/dev.vantrel.host.json" "${text}")
endforeach()

foreach(subdir IN LISTS vantrel_chromium_subdirs)
  file(INSTALL DESTINATION "${vantrel_chromium_root}/${subdir}" TYPE FILE
       FILES "${VANTREL_MANIFEST_DIR}/chromium/dev.vantrel.host.json")
endforeach()
file(INSTALL DESTINATION "${vantrel_firefox_dir}" TYPE FILE
     FILES "${VANTREL_MANIFEST_DIR}/firefox/dev.vantrel.host.json")
