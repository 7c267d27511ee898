# Runs at install time, before anything is installed. Refuses what an install could not record
# line by line, then starts the new record, VANTREL_INSTALL_RECORD.new (the record that
# cmake/uninstall.cmake goes by takes its place once the install is complete:
# cmake/install-record.cmake), with:
#   destdir DIR     the DESTDIR of this install, absolute (empty: installed in place)
#   prefix DIR      the install prefix, absolute
#   folder PATH     each folder this install is about to create (each folder an installed file
#                   lies in, and its parents, that do not exist yet), without DESTDIR, every
#                   folder before its parent
# Later rules add "made PATH" (the desktop database, when this install made it) and, last,
# "file SHA256 PATH" for each installed file (cmake/install-record.cmake). Set before:
# VANTREL_INSTALL_RECORD, VANTREL_INSTALL_BINDIR, VANTREL_INSTALL_MANDIR,
# VANTREL_INSTALL_DATADIR, VANTREL_APPLE.
cmake_policy(VERSION 3.25)
# The paths end up inside JSON strings (the host's manifests), the desktop entry's folder, shell
# completions, the file managers' entries and the record's lines; CMake keeps the installed files as a ";"-separated list,
# which would cut a path with ";" in two, and its file(INSTALL) takes a backslash for a folder
# separator. A path with any of these is refused before anything is written.
string(ASCII 1 vantrel_first_control)
string(ASCII 31 vantrel_last_control)
string(ASCII 127 vantrel_delete)
function(vantrel_check_path what path)
  if(path MATCHES "[${vantrel_first_control}-${vantrel_last_control}${vantrel_delete}]")
    message(FATAL_ERROR "${what} holds a control character (a line break, a tab): "
                        "choose another folder. Nothing was installed.")
  endif()
  string(FIND "${path}" ";" semicolon)
  if(NOT semicolon EQUAL -1)
    message(FATAL_ERROR "${what} holds a \";\", which CMake's list of installed files cannot "
                        "keep: choose another folder. Nothing was installed.\n  ${path}")
  endif()
  string(FIND "${path}" "\\" backslash)
  if(NOT backslash EQUAL -1)
    message(FATAL_ERROR "${what} holds a backslash, which CMake's install takes for a folder "
                        "separator: choose another folder. Nothing was installed.\n  ${path}")
  endif()
endfunction()
vantrel_check_path("The install prefix" "${CMAKE_INSTALL_PREFIX}")
# The prefix goes into the host's manifests (JSON) and the desktop and file managers' entries,
# which hold UTF-8 only: a prefix that is not (a byte sequence of another encoding) is refused.
# What stays once every well-formed UTF-8 sequence of two to four bytes is taken out must be
# ASCII.
foreach(vantrel_byte FF 80 8F 90 9F A0 BF C2 DF E0 E1 EC ED EE EF F0 F1 F3 F4)
  math(EXPR vantrel_code "0x${vantrel_byte}")
  string(ASCII ${vantrel_code} vantrel_${vantrel_byte})
endforeach()
set(vantrel_tail "[${vantrel_80}-${vantrel_BF}]")
string(REGEX REPLACE
  "[${vantrel_C2}-${vantrel_DF}]${vantrel_tail}|${vantrel_E0}[${vantrel_A0}-${vantrel_BF}]${vantrel_tail}|[${vantrel_E1}-${vantrel_EC}${vantrel_EE}${vantrel_EF}]${vantrel_tail}${vantrel_tail}|${vantrel_ED}[${vantrel_80}-${vantrel_9F}]${vantrel_tail}|${vantrel_F0}[${vantrel_90}-${vantrel_BF}]${vantrel_tail}${vantrel_tail}|[${vantrel_F1}-${vantrel_F3}]${vantrel_tail}${vantrel_tail}${vantrel_tail}|${vantrel_F4}[${vantrel_80}-${vantrel_8F}]${vantrel_tail}${vantrel_tail}"
  "" vantrel_rest "${CMAKE_INSTALL_PREFIX}")
if(vantrel_rest MATCHES "[${vantrel_80}-${vantrel_FF}]")
  message(FATAL_ERROR "The install prefix is not valid UTF-8 (a name in another encoding), "
                      "which the browsers' manifests and the desktop entries cannot hold: "
                      "choose another folder. Nothing was installed.")
endif()
# A relative prefix (`cmake --install build --prefix rel`) is taken from the folder cmake runs
# in, as file(INSTALL) takes it; made absolute here (checked before, as the absolute path has
# its backslashes turned into slashes, and after), for the rules after this one too (an
# include shares the install script's variables), so that the host's manifests name an absolute
# path, a prefix in the home folder is seen as one, and the record holds absolute paths.
get_filename_component(CMAKE_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

include("${CMAKE_CURRENT_LIST_DIR}/browser-host-folders.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/file-manager-folders.cmake")
vantrel_check_path("The install prefix" "${CMAKE_INSTALL_PREFIX}")
vantrel_check_path("DESTDIR" "$ENV{DESTDIR}")
# Registering the host system-wide (its manifests under /etc, which every user's browser reads)
# is for a program that only root can replace: root installing into a prefix that a user owns
# (`sudo make install PREFIX=~/.local`, HOME being root's) is refused.
if(NOT VANTREL_APPLE AND NOT vantrel_user_install AND "$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND id -u OUTPUT_VARIABLE vantrel_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(vantrel_uid STREQUAL "0")
    vantrel_resolved("${CMAKE_INSTALL_PREFIX}" vantrel_folder)
    while(TRUE)
      if(EXISTS "${vantrel_folder}")
        execute_process(COMMAND stat -c %u "${vantrel_folder}" OUTPUT_VARIABLE vantrel_owner
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT vantrel_owner STREQUAL "0")
          message(FATAL_ERROR "The install prefix lies in a folder that another user owns "
                              "(${vantrel_folder}): the browsers of every user would start a "
                              "program that this user can replace. Install into that user's "
                              "home as that user (make install PREFIX=~/.local, without sudo), "
                              "or into a folder of root's. Nothing was installed.")
        endif()
      endif()
      if(vantrel_folder STREQUAL "/" OR vantrel_folder STREQUAL "")
        break()
      endif()
      cmake_path(GET vantrel_folder PARENT_PATH vantrel_folder)
    endwhile()
  endif()
endif()
if(NOT VANTREL_APPLE)
  vantrel_check_path("The browsers' folder" "${vantrel_chromium_root}")
  vantrel_check_path("Firefox's folder" "${vantrel_firefox_dir}")
  vantrel_check_path("The file managers' folder" "${vantrel_nemo_dir}")
endif()

# DESTDIR as file(INSTALL) applies it (relative to the folder cmake runs in), made absolute so
# that uninstalling from another folder finds the same tree.
set(vantrel_destdir "$ENV{DESTDIR}")
if(NOT vantrel_destdir STREQUAL "")
  get_filename_component(vantrel_destdir "${vantrel_destdir}" ABSOLUTE)
  if(vantrel_destdir STREQUAL "/")
    set(vantrel_destdir "")
  endif()
endif()

# vantrel_note_folder(FOLDER): notes FOLDER and its missing parents, deepest first, ahead of
# what is noted already: a folder noted earlier is a parent or a stranger of these, never a
# child, so every folder comes before its parent.
set(vantrel_new_folders "")
function(vantrel_note_folder folder)
  cmake_path(NORMAL_PATH folder)
  string(REGEX REPLACE "(.)/$" "\\1" folder "${folder}")
  set(chain "")
  while(NOT EXISTS "${vantrel_destdir}${folder}" AND NOT folder STREQUAL "/")
    string(FIND "\n${vantrel_new_folders}" "\nfolder ${folder}\n" seen)
    if(NOT seen EQUAL -1)
      break()
    endif()
    string(APPEND chain "folder ${folder}\n")
    cmake_path(GET folder PARENT_PATH parent)
    if(parent STREQUAL folder OR parent STREQUAL "")
      break()
    endif()
    set(folder "${parent}")
  endwhile()
  set(vantrel_new_folders "${chain}${vantrel_new_folders}" PARENT_SCOPE)
endfunction()

set(vantrel_prefix "${CMAKE_INSTALL_PREFIX}")
set(vantrel_data "${vantrel_prefix}/${VANTREL_INSTALL_DATADIR}")
vantrel_note_folder("${vantrel_prefix}/${VANTREL_INSTALL_BINDIR}")
vantrel_note_folder("${vantrel_prefix}/${VANTREL_INSTALL_MANDIR}/man1")
vantrel_note_folder("${vantrel_prefix}/${VANTREL_INSTALL_MANDIR}/ja/man1")
vantrel_note_folder("${vantrel_data}/bash-completion/completions")
vantrel_note_folder("${vantrel_data}/fish/vendor_completions.d")
vantrel_note_folder("${vantrel_data}/zsh/site-functions")
vantrel_note_folder("${vantrel_data}/zsh/vendor-completions")
vantrel_note_folder("${vantrel_data}/vantrel")
if(NOT VANTREL_APPLE)
  vantrel_note_folder("${vantrel_data}/applications")
  foreach(subdir IN LISTS vantrel_chromium_subdirs)
    vantrel_note_folder("${vantrel_chromium_root}/${subdir}")
  endforeach()
  vantrel_note_folder("${vantrel_firefox_dir}")
  if(NOT vantrel_nautilus_dir STREQUAL "")
    vantrel_note_folder("${vantrel_nautilus_dir}")
  endif()
  vantrel_note_folder("${vantrel_nemo_dir}")
  vantrel_note_folder("${vantrel_kio_dir}")
endif()
file(WRITE "${VANTREL_INSTALL_RECORD}.new"
     "destdir ${vantrel_destdir}\nprefix ${vantrel_prefix}\n${vantrel_new_folders}")
