# `make uninstall`: removes what `cmake --install` of a build wrote, as that install recorded it
# (DESTDIR honoured, as on install):
#   cmake -D VANTREL_BUILD_DIR=build/release -P cmake/uninstall.cmake
# The files of install_manifest.txt (the browser host's manifests among them), then the
# folders of install_folders.txt, those the install created, when they are empty: a folder that
# holds anything else stays. The desktop database of the prefix is refreshed when it was there
# before the install, and removed with the rest when the install made it.
if(NOT VANTREL_BUILD_DIR)
  message(FATAL_ERROR "usage: cmake -D VANTREL_BUILD_DIR=<build> -P cmake/uninstall.cmake")
endif()
set(manifest "${VANTREL_BUILD_DIR}/install_manifest.txt")
set(folders_file "${VANTREL_BUILD_DIR}/install_folders.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "uninstall: ${manifest} does not exist: nothing was installed from "
                      "${VANTREL_BUILD_DIR}, or it was removed already.")
endif()

file(STRINGS "${manifest}" files)
set(applications)
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    file(REMOVE "${path}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
      message(FATAL_ERROR "uninstall: could not remove ${path}")
    endif()
    message(STATUS "removed ${path}")
  endif()
  if(file MATCHES "^(.*/applications)/vantrel\\.desktop$")
    set(applications "${CMAKE_MATCH_1}")
  endif()
endforeach()

if(applications AND "$ENV{DESTDIR}" STREQUAL "" AND EXISTS "${applications}/mimeinfo.cache")
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${applications}")
  endif()
endif()

if(EXISTS "${folders_file}")
  file(STRINGS "${folders_file}" folders)
  # Deepest first, so that a parent is empty once its children are gone.
  list(SORT folders ORDER DESCENDING)
  foreach(folder IN LISTS folders)
    set(path "$ENV{DESTDIR}${folder}")
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
      file(GLOB children LIST_DIRECTORIES true "${path}/*" "${path}/.*")
      if(NOT children)
        file(REMOVE_RECURSE "${path}")
        message(STATUS "removed ${path}/")
      endif()
    endif()
  endforeach()
endif()
file(REMOVE "${manifest}" "${folders_file}")
