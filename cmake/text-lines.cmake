# vantrel_pop_line(TEXT_VAR LINE_VAR): takes the first line (without its line break) off the
# text in TEXT_VAR and puts it in LINE_VAR. The install record and the manifest are read line by
# line with it rather than as CMake lists, which split on ";" and read "[" and "\" as nesting
# and escapes: an install path may hold those.
function(vantrel_pop_line text_var line_var)
  string(FIND "${${text_var}}" "\n" end)
  if(end EQUAL -1)
    set(${line_var} "${${text_var}}" PARENT_SCOPE)
    set(${text_var} "" PARENT_SCOPE)
  else()
    string(SUBSTRING "${${text_var}}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${${text_var}}" ${end} -1 rest)
    set(${line_var} "${line}" PARENT_SCOPE)
    set(${text_var} "${rest}" PARENT_SCOPE)
  endif()
endfunction()
