# The browser host's manifest templates as a build's installers fill them in: those of
# packaging/browser-host/ with the extension IDs of the build added to their lists,
# @VANTREL_HOST_PATH@ left for the installer. The source templates allow the development IDs
# (Chromium's, which the extension's `key` gives it when loaded unpacked, and the manifest's
# Firefox add-on ID); a build adds:
#   VANTREL_EXTENSION_IDS          the IDs the Chrome Web Store and Edge Add-ons gave the
#                                  extension (32 letters a-p each; a list, `;` or `,` between)
#   VANTREL_FIREFOX_EXTENSION_ID   the add-on ID of the Firefox zip (scripts/package-extension
#                                  --firefox-id), as addons.mozilla.org knows it
# Included by CMakeLists.txt (which holds the two settings), or run on its own:
#   cmake -DVANTREL_EXTENSION_IDS=... -DVANTREL_FIREFOX_EXTENSION_ID=... -DOUT_DIR=DIR \
#         -P cmake/browser-host-templates.cmake
# An ID of the wrong form stops the build: a typing error would otherwise leave the store's
# extension without its host.

# vantrel_browser_host_templates(OUT_DIR): writes OUT_DIR/chromium.json.in and firefox.json.in
# (only when they change, so nothing rebuilds for nothing).
function(vantrel_browser_host_templates out_dir)
  set(templates "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/browser-host")
  string(REPLACE "," ";" store_ids "${VANTREL_EXTENSION_IDS}")
  string(REPEAT "[a-p]" 32 chromium_id)
  set(origins)
  foreach(id IN LISTS store_ids)
    string(STRIP "${id}" id)
    if(id STREQUAL "")
      continue()
    endif()
    if(NOT id MATCHES "^${chromium_id}$")
      message(FATAL_ERROR "VANTREL_EXTENSION_IDS: '${id}' is no Chromium extension ID (32 letters a-p)")
    endif()
    list(APPEND origins "chrome-extension://${id}/")
  endforeach()
  set(firefox_ids)
  if(NOT "${VANTREL_FIREFOX_EXTENSION_ID}" STREQUAL "")
    # addons.mozilla.org takes a GUID in braces or a name like an e-mail address.
    set(guid "[0-9a-fA-F]")
    string(REPEAT "${guid}" 4 g4)
    string(REPEAT "${guid}" 8 g8)
    string(REPEAT "${guid}" 12 g12)
    if(NOT VANTREL_FIREFOX_EXTENSION_ID MATCHES
       "^(\\{${g8}-${g4}-${g4}-${g4}-${g12}\\}|[A-Za-z0-9._-]*@[A-Za-z0-9._-]+)$")
      message(FATAL_ERROR "VANTREL_FIREFOX_EXTENSION_ID: '${VANTREL_FIREFOX_EXTENSION_ID}' is no "
                          "Firefox add-on ID ({GUID} or name@domain)")
    endif()
    list(APPEND firefox_ids "${VANTREL_FIREFOX_EXTENSION_ID}")
  endif()

  foreach(row "chromium|allowed_origins|origins" "firefox|allowed_extensions|firefox_ids")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 kind)
    list(GET row 1 key)
    list(GET row 2 added)
    file(READ "${templates}/${kind}.json.in" text)
    if(NOT text MATCHES "\"${key}\": \\[([^]]*)\\]")
      message(FATAL_ERROR "${templates}/${kind}.json.in has no \"${key}\" list")
    endif()
    # The template's own entries (the development IDs) first, then the build's.
    set(allowed)
    string(REGEX MATCHALL "\"[^\"]+\"" development "${CMAKE_MATCH_1}")
    foreach(entry IN LISTS development)
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" entry "${entry}")
      list(APPEND allowed "${entry}")
    endforeach()
    list(APPEND allowed ${${added}})
    list(REMOVE_DUPLICATES allowed)
    list(JOIN allowed "\", \"" joined)
    string(REGEX REPLACE "\"${key}\": \\[[^]]*\\]" "\"${key}\": [\"${joined}\"]" text "${text}")
    set(out "${out_dir}/${kind}.json.in")
    set(old "")
    if(EXISTS "${out}")
      file(READ "${out}" old)
    endif()
    if(NOT old STREQUAL text)
      file(WRITE "${out}" "${text}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED OUT_DIR)
    message(FATAL_ERROR "usage: cmake [-DVANTREL_EXTENSION_IDS=...] "
                        "[-DVANTREL_FIREFOX_EXTENSION_ID=...] -DOUT_DIR=DIR -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  vantrel_browser_host_templates("${OUT_DIR}")
endif()
