# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree of the Debian package, before it is
# packed: what Debian asks of a package that an install under a prefix does not need. The
# programs come stripped (CPACK_STRIP_FILES).
#   /usr/share/doc/vantrel/copyright           machine-readable, vantrel's licence and a pointer
#                                              to the notices (scripts/third-party-notices)
#   /usr/share/doc/vantrel/THIRD-PARTY-NOTICES the statically linked libraries' licences, as
#                                              their Debian packages give them
#   /usr/share/doc/vantrel/changelog.gz        the native package's changelog
#   /usr/share/lintian/overrides/vantrel       what lintian reports by design, with the reasons
#   the manual pages compressed, as man reads them on Debian
# Everything is dated SOURCE_DATE_EPOCH when it is set (`make dist`), so the package stays the
# same for the same commit.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${stage}/usr/bin")
  message(FATAL_ERROR "deb-package-files: no usr/bin in the staged tree ${stage}")
endif()
set(doc "${stage}/usr/share/doc/vantrel")
file(MAKE_DIRECTORY "${doc}" "${stage}/usr/share/lintian/overrides")

include("${CMAKE_CURRENT_LIST_DIR}/deb-package-run.cmake")

set(notices "${CPACK_VANTREL_SOURCE_DIR}/scripts/third-party-notices")
vantrel_run("${notices}" debian-copyright "${doc}/copyright" --cxx "${CPACK_VANTREL_CXX_COMPILER}")
vantrel_run("${notices}" notices deb "${doc}/THIRD-PARTY-NOTICES" --cxx "${CPACK_VANTREL_CXX_COMPILER}")
file(COPY_FILE "${CPACK_VANTREL_SOURCE_DIR}/packaging/debian/lintian-overrides"
     "${stage}/usr/share/lintian/overrides/vantrel")

# The changelog of a native package, in Debian's format: one entry for this version.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  string(TIMESTAMP epoch "%s" UTC)
endif()
execute_process(COMMAND date -u -R -d "@${epoch}" OUTPUT_VARIABLE date
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "deb-package-files: date -d @${epoch} failed")
endif()
file(WRITE "${doc}/changelog" "\
vantrel (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * vantrel ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")

# gzip -n: no name or time in the header.
file(GLOB_RECURSE pages "${stage}/usr/share/man/*.1")
foreach(file IN LISTS pages ITEMS "${doc}/changelog")
  vantrel_run(gzip -9 -n -f "${file}")
endforeach()
foreach(file IN ITEMS copyright THIRD-PARTY-NOTICES changelog.gz)
  file(CHMOD "${doc}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(CHMOD "${stage}/usr/share/lintian/overrides/vantrel"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  vantrel_run(find "${stage}" -newermt "@${epoch}" -exec touch -h -d "@${epoch}" {} +)
endif()
