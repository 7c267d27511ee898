# The test builds compile the library and the unit tests for three platform variants (native,
# simulated macOS, simulated Windows), which differ only in the constant of
# src/vantrel/sys/platform.h. A source that includes that header neither itself nor through one
# of our headers compiles to the same object in every variant: such sources are compiled once,
# with VANTREL_PLATFORM_NEUTRAL defined, and linked into each variant. platform.h stops the
# compile when a neutral source includes it after all (a new include since CMake last ran).

set(VANTREL_PLATFORM_HEADER ${PROJECT_SOURCE_DIR}/src/vantrel/sys/platform.h)
set(VANTREL_INCLUDE_ROOTS ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)

# _vantrel_includes_platform(FILE OUT): TRUE when FILE is platform.h or includes it through our
# quoted includes, read recursively (the answer for each file kept for the run of CMake).
function(_vantrel_includes_platform file out)
  get_property(known GLOBAL PROPERTY "VANTREL_PLATFORM_DEP:${file}" SET)
  if(known)
    get_property(answer GLOBAL PROPERTY "VANTREL_PLATFORM_DEP:${file}")
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  # Assumed neutral while it is being read, so that include cycles end.
  set_property(GLOBAL PROPERTY "VANTREL_PLATFORM_DEP:${file}" FALSE)
  set(answer FALSE)
  if(file STREQUAL VANTREL_PLATFORM_HEADER)
    set(answer TRUE)
  else()
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" name "${line}")
      foreach(root IN ITEMS ${dir} ${VANTREL_INCLUDE_ROOTS})
        if(EXISTS ${root}/${name} AND NOT IS_DIRECTORY ${root}/${name})
          get_filename_component(header ${root}/${name} REALPATH)
          _vantrel_includes_platform(${header} dependent)
          if(dependent)
            set(answer TRUE)
          endif()
          break()
        endif()
      endforeach()
      if(answer)
        break()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "VANTREL_PLATFORM_DEP:${file}" ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# vantrel_split_by_platform(SOURCES NEUTRAL_VAR DEPENDENT_VAR): SOURCES (absolute or relative to
# the project) parted into those that compile alike for every variant and the others.
function(vantrel_split_by_platform sources neutral_var dependent_var)
  set(neutral "")
  set(dependent "")
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} REALPATH BASE_DIR ${PROJECT_SOURCE_DIR})
    _vantrel_includes_platform(${path} is_dependent)
    if(is_dependent)
      list(APPEND dependent ${source})
    else()
      list(APPEND neutral ${source})
    endif()
  endforeach()
  set(${neutral_var} ${neutral} PARENT_SCOPE)
  set(${dependent_var} ${dependent} PARENT_SCOPE)
endfunction()
