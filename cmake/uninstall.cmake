# `make uninstall`: removes what `cmake --install` of a build wrote, going by that install's
# record (install_record.txt, cmake/install-folders.cmake and cmake/install-record.cmake; not
# CMake's install_manifest.txt, which cpack's install from the same build overwrites):
#   cmake -D VANTREL_BUILD_DIR=build/release -P cmake/uninstall.cmake
# Only what the install made, and only while it is as the install left it:
# - each file of the record whose checksum is still the recorded one; a file that
#   another install has since replaced (a browser's host manifest naming another host) or that
#   the user edited stays, and is named;
# - the desktop database is rebuilt, never removed for what it held of ours: it maps the other
#   entries of its folder too. Only a database that this install made and that holds nothing
#   after the rebuild goes;
# - each folder that the install created, when it is empty (rmdir: no pattern is matched and
#   nothing is removed recursively).
# The install's DESTDIR is in the record and applies again: a staged install is removed from
# its stage, never from the live system; a DESTDIR given now must be that one.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/text-lines.cmake")

if(NOT VANTREL_BUILD_DIR)
  message(FATAL_ERROR "usage: cmake -D VANTREL_BUILD_DIR=<build> -P cmake/uninstall.cmake")
endif()
set(manifest "${VANTREL_BUILD_DIR}/install_manifest.txt")
set(record "${VANTREL_BUILD_DIR}/install_record.txt")
if(NOT EXISTS "${record}")
  message(FATAL_ERROR "uninstall: ${record} does not exist: nothing was installed from "
                      "${VANTREL_BUILD_DIR}, or it was removed already. Nothing was removed.")
endif()

# The record: "destdir DIR" first, then "folder PATH", "made PATH" and "file SHA256 PATH" lines.
file(READ "${record}" remaining)
vantrel_pop_line(remaining line)
if(NOT line MATCHES "^destdir ")
  message(FATAL_ERROR "uninstall: ${record} is not an install record. Nothing was removed.")
endif()
string(SUBSTRING "${line}" 8 -1 destdir)
vantrel_pop_line(remaining line)
if(NOT line MATCHES "^prefix (/.*)$")
  message(FATAL_ERROR "uninstall: ${record} names no install prefix (an install before this "
                      "version wrote it, or it was edited). Nothing was removed.")
endif()
set(prefix "${CMAKE_MATCH_1}")

# Where an install writes: under its prefix, and in the browsers' and file managers' folders
# that it registers in (cmake/browser-host-folders.cmake, cmake/file-manager-folders.cmake),
# whichever home or configuration folder held them; the folders it created are those or their
# parents. A record edited to name anything else (or a path with "." or ".." in it) is refused
# whole, before anything is removed.
set(registration_dirs
  /etc/opt/chrome/native-messaging-hosts /etc/chromium/native-messaging-hosts
  /etc/opt/edge/native-messaging-hosts /etc/brave/native-messaging-hosts
  /google-chrome/NativeMessagingHosts /chromium/NativeMessagingHosts
  /microsoft-edge/NativeMessagingHosts /BraveSoftware/Brave-Browser/NativeMessagingHosts
  /.mozilla/native-messaging-hosts /nautilus/scripts /nemo/actions /kio/servicemenus)
# vantrel_allowed(KIND PATH OUT): a file or the desktop database ("made") under the prefix or in
# a registration folder; a folder under the prefix, or one that holds such a file of the record
# (checked once the record is read: registration_files).
function(vantrel_allowed kind path out)
  set(${out} OFF PARENT_SCOPE)
  if(path MATCHES "(^|/)\\.\\.?(/|$)" OR NOT IS_ABSOLUTE "${path}")
    return()
  endif()
  cmake_path(IS_PREFIX prefix "${path}" NORMALIZE inside)
  if(inside)
    set(${out} ON PARENT_SCOPE)
    return()
  endif()
  if(kind STREQUAL "folder")
    string(FIND "${registration_files}" "\n${path}/" at)
    if(NOT at EQUAL -1)
      set(${out} ON PARENT_SCOPE)
    endif()
    return()
  endif()
  cmake_path(GET path PARENT_PATH parent)
  foreach(dir IN LISTS registration_dirs)
    string(LENGTH "${dir}" length)
    string(LENGTH "${parent}" parent_length)
    if(parent_length LESS length)
      continue()
    endif()
    math(EXPR from "${parent_length} - ${length}")
    string(SUBSTRING "${parent}" ${from} -1 tail)
    if(tail STREQUAL dir)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(vantrel_outside path)
  message(FATAL_ERROR "uninstall: ${record} names ${path}, outside the install's prefix "
                      "(${prefix}) and the browsers' and file managers' folders: no install "
                      "writes there (was the record edited?). Nothing was removed.")
endfunction()
set(registration_files "")
set(folders "")
set(made "")
set(checksums "\n")
set(files "")
while(NOT remaining STREQUAL "")
  vantrel_pop_line(remaining line)
  set(path "")
  if(line MATCHES "^folder (.+)$")
    string(APPEND folders "${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^made (.+)$")
    set(path "${CMAKE_MATCH_1}")
    vantrel_allowed(file "${path}" allowed)
    set(made "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^file [0-9a-f]+ (.+)$")
    set(path "${CMAKE_MATCH_1}")
    vantrel_allowed(file "${path}" allowed)
    string(APPEND checksums "${line}\n")
    string(APPEND files "${CMAKE_MATCH_1}\n")
    string(APPEND registration_files "\n${CMAKE_MATCH_1}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "uninstall: ${record} holds a line that no install writes. "
                        "Nothing was removed.")
  endif()
  if(NOT path STREQUAL "" AND NOT allowed)
    vantrel_outside("${path}")
  endif()
endwhile()
# The folders, once every file is known.
set(remaining "${folders}")
while(NOT remaining STREQUAL "")
  vantrel_pop_line(remaining path)
  vantrel_allowed(folder "${path}" allowed)
  if(NOT allowed)
    vantrel_outside("${path}")
  endif()
endwhile()

set(asked "$ENV{DESTDIR}")
if(NOT asked STREQUAL "")
  get_filename_component(asked "${asked}" ABSOLUTE)
  if(asked STREQUAL "/")
    set(asked "")
  endif()
  if(NOT asked STREQUAL destdir)
    if(destdir STREQUAL "")
      set(where "in place, without DESTDIR")
    else()
      set(where "with DESTDIR=${destdir}")
    endif()
    message(FATAL_ERROR "uninstall: DESTDIR=$ENV{DESTDIR} is not where the install went: it "
                        "was installed ${where}. Nothing was removed.")
  endif()
endif()
if(NOT destdir STREQUAL "")
  message(STATUS "The install was staged in ${destdir}: removing it from there")
endif()

set(remaining "${files}")
set(applications "")
while(NOT remaining STREQUAL "")
  vantrel_pop_line(remaining installed)
  if(installed STREQUAL "")
    continue()
  endif()
  set(path "${destdir}${installed}")
  if(installed MATCHES "^(.*/applications)/vantrel\\.desktop$")
    set(applications "${CMAKE_MATCH_1}")
  endif()
  if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
    continue()
  endif()
  set(ours OFF)
  if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    file(SHA256 "${path}" checksum)
    string(FIND "${checksums}" "\nfile ${checksum} ${installed}\n" at)
    if(NOT at EQUAL -1)
      set(ours ON)
    endif()
  endif()
  if(NOT ours)
    message(STATUS "kept ${path}: it changed since the install (another install's, or edited)")
    continue()
  endif()
  file(REMOVE "${path}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    message(FATAL_ERROR "uninstall: could not remove ${path}")
  endif()
  message(STATUS "removed ${path}")
endwhile()

# The desktop database of the entry's folder, for an install in place: rebuilt without the entry.
if(NOT applications STREQUAL "" AND destdir STREQUAL ""
   AND EXISTS "${applications}/mimeinfo.cache")
  set(cache "${applications}/mimeinfo.cache")
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${applications}"
                    RESULT_VARIABLE status)
    if(status EQUAL 0)
      message(STATUS "rebuilt ${cache}")
      file(READ "${cache}" entries)
      string(STRIP "${entries}" entries)
      if(made STREQUAL cache AND entries STREQUAL "[MIME Cache]")
        file(REMOVE "${cache}")
        message(STATUS "removed ${cache}, which the install made and which holds nothing now")
      endif()
    endif()
  else()
    message(STATUS "update-desktop-database not found: ${cache} still names the removed "
                   "vantrel.desktop until the desktop database is rebuilt")
  endif()
endif()

# The folders, every one before its parent; rmdir removes a folder only when it is empty.
while(NOT folders STREQUAL "")
  vantrel_pop_line(folders folder)
  set(path "${destdir}${folder}")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    execute_process(COMMAND rmdir -- "${path}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(STATUS "removed ${path}/")
    endif()
  endif()
endwhile()
file(REMOVE "${manifest}" "${record}")
