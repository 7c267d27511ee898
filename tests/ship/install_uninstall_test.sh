#!/usr/bin/env bash
# `make install` then `make uninstall` leave the file system as it was, compared file by file
# (type, mode, content): `cmake --install` and cmake/uninstall.cmake, the two steps those
# targets run, into temporary prefixes with a temporary home. A prefix inside the home folder
# takes the browser host's manifests into the user's browser folders; a staged system-wide
# install (DESTDIR) into the folders under /etc. Files and folders that were there before, in
# the same folders as ours, stay.
# Usage: install_uninstall_test.sh SOURCE_DIR BUILD_DIR
source "$(dirname "$0")/lib.sh"
SOURCE=$1
BUILD=$2
require_tools cmake update-desktop-database

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# snapshot DIR: every entry under DIR with its type and mode, and each file's checksum.
snapshot() {
  (cd "$1" && find . -printf '%y %m %p\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}
# What was there before: the user's own desktop entry, with the desktop database it made; another
# host's manifest in Chromium's folder; a program of the prefix.
populate() {
  local root=$1 applications=$2 chromium=$3 bin=$4
  mkdir -p "$root$applications" "$root$chromium" "$root$bin"
  printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other %%u\nMimeType=x-scheme-handler/other;\n' \
    >"$root$applications/other.desktop"
  update-desktop-database -q "$root$applications"
  echo '{}' >"$root$chromium/other.host.json"
  printf '#!/bin/sh\n' >"$root$bin/other" && chmod 755 "$root$bin/other"
}

chromium_user=(google-chrome/NativeMessagingHosts chromium/NativeMessagingHosts
  microsoft-edge/NativeMessagingHosts BraveSoftware/Brave-Browser/NativeMessagingHosts)
chromium_system=(/etc/opt/chrome/native-messaging-hosts /etc/chromium/native-messaging-hosts
  /etc/opt/edge/native-messaging-hosts /etc/brave/native-messaging-hosts)

# name|root (the tree compared)|prefix|DESTDIR|XDG_CONFIG_HOME|populated (yes/no)|manifests
cases=(
  "~/.local in an empty home|%H|%H/.local|||no|${chromium_user[*]/#/%H/.config/} %H/.mozilla/native-messaging-hosts"
  "~/.local in a used home|%H|%H/.local|||yes|${chromium_user[*]/#/%H/.config/} %H/.mozilla/native-messaging-hosts"
  "~/.local with XDG_CONFIG_HOME|%H|%H/.local||%H/cfg|no|${chromium_user[*]/#/%H/cfg/} %H/.mozilla/native-messaging-hosts"
  "the home folder as the prefix|%H|%H|||no|${chromium_user[*]/#/%H/.config/} %H/.mozilla/native-messaging-hosts"
  "/usr/local staged|%S|/usr/local|%S||no|${chromium_system[*]} /usr/local/lib/mozilla/native-messaging-hosts"
  "/usr staged over files of others|%S|/usr|%S||yes|${chromium_system[*]} /usr/lib/mozilla/native-messaging-hosts"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name root prefix destdir config populated manifests <<<"$row"
  n=$((n + 1))
  home=$work/$n/home stage=$work/$n/stage
  mkdir -p "$home" "$stage"
  expand() { local v=${1//%H/$home}; printf '%s' "${v//%S/$stage}"; }
  root=$(expand "$root") prefix=$(expand "$prefix") destdir=$(expand "$destdir")
  config=$(expand "$config") manifests=$(expand "$manifests")
  if [ "$populated" = yes ]; then
    if [ -n "$destdir" ]; then
      populate "$destdir" "$prefix/share/applications" "${chromium_system[1]}" "$prefix/bin"
    else
      populate "" "$prefix/share/applications" "$home/.config/${chromium_user[1]}" "$prefix/bin"
    fi
  fi
  before=$(snapshot "$work/$n")

  env=(HOME="$home" DESTDIR="$destdir")
  [ -n "$config" ] && env+=(XDG_CONFIG_HOME="$config")
  if ! env "${env[@]}" cmake --install "$BUILD" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    check "$name: cmake --install" false
    continue
  fi
  for dir in $manifests; do
    check "$name: the host's manifest in $dir" \
      grep -qF "\"path\": \"$prefix/bin/vantrel-browser-host\"" "$destdir$dir/dev.vantrel.host.json"
  done
  check_eq "$name: the manifest lists the host's manifests there" \
    "$(printf '%s/dev.vantrel.host.json\n' $manifests | LC_ALL=C sort)" \
    "$(grep -F dev.vantrel.host.json "$BUILD/install_manifest.txt" | LC_ALL=C sort)"
  check "$name: the extension for the one click" \
    test -s "$destdir$prefix/share/vantrel/vantrel-extension-$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
      "$SOURCE/browser-extension/manifest.json").zip"
  check "$name: the bookmarklet's page" \
    cmp -s "$SOURCE/bookmarklet/install.html" "$destdir$prefix/share/vantrel/bookmarklet.html"
  if [ -z "$destdir" ]; then
    check "$name: the desktop database maps vantrel: links" \
      grep -q '^x-scheme-handler/vantrel=vantrel.desktop' "$prefix/share/applications/mimeinfo.cache"
  fi

  if ! env "${env[@]}" cmake -D VANTREL_BUILD_DIR="$BUILD" -P "$SOURCE/cmake/uninstall.cmake" \
    >"$work/uninstall.log" 2>&1; then
    cat "$work/uninstall.log" >&2
    check "$name: uninstall" false
    continue
  fi
  check_eq "$name: uninstall leaves the tree as before" "$before" "$(snapshot "$work/$n")"
done

# A second uninstall has nothing to go by: it says so and fails.
out=$(HOME="$work/1/home" cmake -D VANTREL_BUILD_DIR="$BUILD" -P "$SOURCE/cmake/uninstall.cmake" 2>&1)
check "uninstall without an install fails" test $? -ne 0
# CMake reflows its error text at about 70 columns, so a long build path moves the words to
# other lines: compare with the line breaks and indentation folded into single spaces.
check "uninstall without an install says why" \
  grep -qF "$BUILD/install_manifest.txt does not exist" <<<"$(tr -s ' \n' '  ' <<<"$out")"

# A prefix with a control character is refused before anything is written.
for bad in $'line\nbreak' $'tab\there'; do
  mkdir -p "$work/bad"
  check "a prefix holding ${bad@Q} is refused" \
    bash -c '! HOME="$1" cmake --install "$2" --prefix "$1/$3" >/dev/null 2>&1' _ "$work/bad" "$BUILD" "$bad"
  check_eq "a prefix holding ${bad@Q} writes nothing" "" "$(find "$work/bad" -mindepth 1)"
done

finish
