# Runs at install time (cmake --install, cpack): writes the Linux file managers' entries for
# vantrel-link's verbs (packaging/linux: GNOME Files' scripts, Nemo's actions, Dolphin's service
# menu) with the installed vantrel-link's absolute path, and installs them where each file
# manager reads them (cmake/file-manager-folders.cmake). DESTDIR is honoured by file(INSTALL)
# and is never part of the path written into them. Set before: VANTREL_SOURCE_DIR,
# VANTREL_ENTRY_DIR (where the filled-in entries are written), VANTREL_INSTALL_BINDIR,
# VANTREL_INSTALL_DATADIR.
cmake_policy(VERSION 3.25)

include("${VANTREL_SOURCE_DIR}/cmake/browser-host-folders.cmake")
include("${VANTREL_SOURCE_DIR}/cmake/file-manager-folders.cmake")

set(vantrel_link "${CMAKE_INSTALL_PREFIX}/${VANTREL_INSTALL_BINDIR}/vantrel-link")
# For a POSIX shell: between single quotes, each single quote as '\''.
string(REPLACE "'" "'\\''" vantrel_link_sh "${vantrel_link}")
set(vantrel_link_sh "'${vantrel_link_sh}'")
# For an Exec key (the Desktop Entry format, which Nemo's actions share: GLib's key file and
# shell-like splitting): between double quotes, with \ " ` $ preceded by a backslash; each % as
# %%; then the key file's own escape, each backslash doubled.
set(vantrel_link_exec "${vantrel_link}")
foreach(special "\\" "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" vantrel_link_exec "${vantrel_link_exec}")
endforeach()
string(REPLACE "%" "%%" vantrel_link_exec "\"${vantrel_link_exec}\"")
string(REPLACE "\\" "\\\\" vantrel_link_exec "${vantrel_link_exec}")

set(vantrel_packaging "${VANTREL_SOURCE_DIR}/packaging/linux")
set(vantrel_executable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(vantrel_readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# vantrel_fill(TEMPLATE OUTPUT [VERB]): TEMPLATE with the installed vantrel-link (and VERB).
function(vantrel_fill template output)
  file(READ "${vantrel_packaging}/${template}" text)
  string(REPLACE "@VANTREL_LINK_SH@" "${vantrel_link_sh}" text "${text}")
  string(REPLACE "@VANTREL_LINK_EXEC@" "${vantrel_link_exec}" text "${text}")
  if(ARGC GREATER 2)
    string(REPLACE "@VANTREL_VERB@" "${ARGV2}" text "${text}")
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

# GNOME Files: one executable script per verb, named by its menu label.
if(NOT vantrel_nautilus_dir STREQUAL "")
  set(scripts "")
  foreach(pair "--copy-web|Google ドライブのリンクをコピー" "--open-web|ブラウザで開く")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 verb)
    list(GET pair 1 label)
    vantrel_fill(nautilus/scripts/vantrel-link.sh.in "${VANTREL_ENTRY_DIR}/nautilus/${label}" ${verb})
    list(APPEND scripts "${VANTREL_ENTRY_DIR}/nautilus/${label}")
  endforeach()
  file(INSTALL DESTINATION "${vantrel_nautilus_dir}" TYPE FILE PERMISSIONS ${vantrel_executable}
       FILES ${scripts})
endif()

# Nemo: the actions on the selection and on the open folder.
set(actions "")
foreach(name vantrel-copy-web vantrel-open-web vantrel-copy-web-folder vantrel-open-web-folder)
  vantrel_fill(nemo/actions/${name}.nemo_action.in "${VANTREL_ENTRY_DIR}/nemo/${name}.nemo_action")
  list(APPEND actions "${VANTREL_ENTRY_DIR}/nemo/${name}.nemo_action")
endforeach()
file(INSTALL DESTINATION "${vantrel_nemo_dir}" TYPE FILE PERMISSIONS ${vantrel_readable}
     FILES ${actions})

# Dolphin: a user's service menu counts only when it is executable; the system's need not be.
vantrel_fill(kio/servicemenus/vantrel-drive-link.desktop.in
             "${VANTREL_ENTRY_DIR}/kio/vantrel-drive-link.desktop")
if(vantrel_user_install)
  set(permissions ${vantrel_executable})
else()
  set(permissions ${vantrel_readable})
endif()
file(INSTALL DESTINATION "${vantrel_kio_dir}" TYPE FILE PERMISSIONS ${permissions}
     FILES "${VANTREL_ENTRY_DIR}/kio/vantrel-drive-link.desktop")
