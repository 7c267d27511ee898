# Debian's hardening flags for what the native Linux build ships (the programs and the library
# they are made of; the tests keep their own flags), as dpkg-buildflags gives them with every
# hardening feature on: the stack protector, format checks, _FORTIFY_SOURCE, and a read-only
# relocation table bound at load (-z relro -z now); GCC on Debian builds PIE by default. Their
# -g and -O levels are left out (the build type chooses those) and so is the prefix map of the
# source folder. The sanitizer and fuzz builds keep their own flags, and cross-builds have no
# dpkg-buildflags of their own. Included once every target exists (cmake/install.cmake).
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR VANTREL_SANITIZE
   OR VANTREL_BUILD_FUZZ)
  return()
endif()
find_program(VANTREL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT VANTREL_DPKG_BUILDFLAGS)
  return()
endif()

function(vantrel_debian_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${VANTREL_DPKG_BUILDFLAGS} --get ${name}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O)|^-ffile-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

vantrel_debian_buildflags(CPPFLAGS cppflags)
vantrel_debian_buildflags(CXXFLAGS cxxflags)
vantrel_debian_buildflags(CFLAGS cflags)
vantrel_debian_buildflags(LDFLAGS ldflags)
foreach(target IN ITEMS vantrel_core vantrel_core_neutral vantrel vantrel-browser-host
                       vantrel-link)
  if(TARGET ${target})
    target_compile_options(${target} PRIVATE ${cppflags} "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>"
                           "$<$<COMPILE_LANGUAGE:C>:${cflags}>")
    target_link_options(${target} PRIVATE ${ldflags})
  endif()
endforeach()
