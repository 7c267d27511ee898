#!/usr/bin/env bash
# `make install` then `make uninstall` leave the file system as it was, compared file by file
# (type, mode, content): `cmake --install` and cmake/uninstall.cmake, the two steps those
# targets run, into temporary prefixes with a temporary home (the install's records kept in the
# case's folder, never in the build: own_records). A prefix inside the home folder takes the
# browser host's manifests into the user's browser folders and the file managers' entries into
# the user's data folder (XDG_DATA_HOME); a staged system-wide install (DESTDIR) the manifests
# into the folders under /etc inside the stage and Nemo's and Dolphin's entries under the
# prefix's share. Files and folders that were there
# before, and those that others put there after the install (a browser profile, another
# install's host manifest, an edit, another application's desktop entry), stay; the desktop
# database is rebuilt. A staged install is removed from its stage, never from the live paths.
# Paths with [ ] * ? ", blanks and non-ASCII install and uninstall; a ";", a backslash or a
# control character is refused before anything is written.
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
desktop_entry() {
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%u\nMimeType=x-scheme-handler/%s;\n' \
    "$1" "$1" "$1"
}
# What was there before: the user's own desktop entry, with the desktop database it made; another
# host's manifest in Chromium's folder; a program of the prefix.
populate() {
  local root=$1 applications=$2 chromium=$3 bin=$4
  mkdir -p "$root$applications" "$root$chromium" "$root$bin"
  desktop_entry other >"$root$applications/other.desktop"
  update-desktop-database -q "$root$applications"
  echo '{}' >"$root$chromium/other.host.json"
  printf '#!/bin/sh\n' >"$root$bin/other" && chmod 755 "$root$bin/other"
}
# What others do between the install and the uninstall, given HOME and the prefix:
#   profile: the browser makes its profile in a folder the install created; the user puts a
#     program of their own beside ours.
#   takeover: another install's host manifest replaces Chromium's and another build replaces
#     bin/vantrel; the user edits Firefox's manifest; another application's desktop entry
#     joins ours in the desktop database.
then_profile() {
  mkdir -p "$1/.config/google-chrome/Default" "$2/bin"
  echo prefs >"$1/.config/google-chrome/Default/Preferences"
  printf '#!/bin/sh\n' >"$2/bin/mine" && chmod 755 "$2/bin/mine"
}
then_takeover() {
  mkdir -p "$1/.config/chromium/NativeMessagingHosts" "$1/.mozilla/native-messaging-hosts" \
    "$2/bin" "$2/share/applications"
  printf '{"name": "dev.vantrel.host", "path": "/opt/other/bin/vantrel-browser-host"}\n' \
    >"$1/.config/chromium/NativeMessagingHosts/dev.vantrel.host.json"
  printf '{"edited": true}\n' >"$1/.mozilla/native-messaging-hosts/dev.vantrel.host.json"
  printf 'another build\n' >"$2/bin/vantrel" && chmod 755 "$2/bin/vantrel"
  desktop_entry later >"$2/share/applications/later.desktop"
  update-desktop-database -q "$2/share/applications"
}

chromium_user=(google-chrome/NativeMessagingHosts chromium/NativeMessagingHosts
  microsoft-edge/NativeMessagingHosts BraveSoftware/Brave-Browser/NativeMessagingHosts)
chromium_system=(/etc/opt/chrome/native-messaging-hosts /etc/chromium/native-messaging-hosts
  /etc/opt/edge/native-messaging-hosts /etc/brave/native-messaging-hosts)
# manifest_dirs user|system: the folders the host's manifests go to, one a line.
manifest_dirs() {
  if [ "$1" = user ]; then
    printf '%s\n' "${chromium_user[@]/#/${config:-$home/.config}/}" "$home/.mozilla/native-messaging-hosts"
  else
    printf '%s\n' "${chromium_system[@]}" "$prefix/lib/mozilla/native-messaging-hosts"
  fi
}
# file_manager_entries user|system: the file managers' entries, one a line: GNOME Files' scripts,
# Nemo's actions and Dolphin's service menu in the user's data folder, or Nemo's and Dolphin's
# under the prefix's share.
file_manager_entries() {
  local share=$prefix/share
  if [ "$1" = user ]; then
    share=${data:-$home/.local/share}
    printf '%s\n' "$share/nautilus/scripts/Google ドライブのリンクをコピー" \
      "$share/nautilus/scripts/ブラウザで開く"
  fi
  local action
  for action in copy-web open-web copy-web-folder open-web-folder; do
    printf '%s\n' "$share/nemo/actions/vantrel-$action.nemo_action"
  done
  printf '%s\n' "$share/kio/servicemenus/vantrel-drive-link.desktop"
}
json_string() { local v=${1//\\/\\\\}; printf '%s' "${v//\"/\\\"}"; }
extension_zip=vantrel-extension-$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
  "$SOURCE/browser-extension/manifest.json").zip

# %C is the case's folder, %H the home folder in it, %S the stage in it. The tree compared is
# the home, the stage or the whole case. DESTDIR for the uninstall: "=" the install's, empty
# none. populated: yes (populate), live (files at the live paths of a staged install).
# name|home folder's name|tree compared|prefix|DESTDIR|DESTDIR for the uninstall|XDG_CONFIG_HOME|
#   populated|then|manifests|XDG_DATA_HOME
cases=(
  "~/.local in an empty home|home|%H|%H/.local||=||||user"
  "~/.local with XDG_DATA_HOME|home|%H|%H/.local||=||||user|%H/data"
  "~/.local in a used home|home|%H|%H/.local||=||yes||user"
  "~/.local with XDG_CONFIG_HOME|home|%H|%H/.local||=|%H/cfg|||user"
  "the home folder as the prefix|home|%H|%H||=||||user"
  "/usr/local staged|home|%S|/usr/local|%S|=||||system"
  "/usr staged over files of others|home|%S|/usr|%S|=||yes||system"
  "a home named with [ ] * ? blanks and non-ASCII, used after the install|h [a]*?é|%H|%H/.local||=||yes|profile|user"
  "a home with an unbalanced [, used after the install|h[x|%H|%H/.local||=|||profile|user"
  "a prefix with ] and a quote|home|%H|%H/o]p\"q||=||||user"
  "a relative prefix in the home|home|%H|home/rel||=||||user"
  "taken over and edited after the install|home|%H|%H/.local||=||yes|takeover|user"
  "staged, uninstalled without DESTDIR: the live files stay|home|%C|%C/live|%S|||live||system"
  "a relative DESTDIR, uninstalled from another folder|home|%C|/usr/local|stage|||||system"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name home_name root prefix destdir uninstall_destdir config populated then \
    manifests data <<<"$row"
  n=$((n + 1))
  case_dir=$work/$n home=$case_dir/$home_name stage=$case_dir/stage records=$case_dir.records
  mkdir -p "$home" "$stage"
  expand() {
    local v=${1//%C/$case_dir}
    v=${v//%H/$home}
    printf '%s' "${v//%S/$stage}"
  }
  root=$(expand "$root") prefix=$(expand "$prefix") destdir=$(expand "$destdir")
  config=$(expand "$config") data=$(expand "$data")
  [ "$uninstall_destdir" = = ] && uninstall_destdir=$destdir
  # A relative prefix is taken from the folder cmake runs in, the case's folder.
  install_prefix=$prefix
  [[ $prefix == /* ]] || prefix=$case_dir/$prefix
  # Where the staged files lie: a relative DESTDIR is taken from the folder cmake runs in.
  staged=$destdir
  [[ -z $destdir || $destdir == /* ]] || staged=$case_dir/$destdir
  case $populated in
    yes)
      if [ -n "$destdir" ]; then
        populate "$staged" "$prefix/share/applications" "${chromium_system[1]}" "$prefix/bin"
      else
        populate "" "$prefix/share/applications" "${config:-$home/.config}/${chromium_user[1]}" "$prefix/bin"
      fi
      ;;
    live)
      mkdir -p "$prefix/bin" "$prefix/share/applications"
      printf 'live\n' >"$prefix/bin/vantrel" && chmod 755 "$prefix/bin/vantrel"
      desktop_entry live >"$prefix/share/applications/vantrel.desktop"
      ;;
  esac
  before=$(snapshot "$root")
  # What the tree must be after the uninstall: as before, plus what others did meanwhile, done
  # to a copy of the case.
  expected=$before
  if [ -n "$then" ]; then
    cp -a "$case_dir" "$case_dir.expected"
    "then_$then" "${home/#"$case_dir"/$case_dir.expected}" \
      "${prefix/#"$case_dir"/$case_dir.expected}"
    expected=$(snapshot "${root/#"$case_dir"/$case_dir.expected}")
  fi

  env=(-u XDG_DATA_HOME HOME="$home" DESTDIR="$destdir")
  [ -n "$config" ] && env+=(XDG_CONFIG_HOME="$config")
  [ -n "$data" ] && env+=(XDG_DATA_HOME="$data")
  if ! (cd "$case_dir" && own_records "$BUILD" "$records" \
    env "${env[@]}" cmake --install "$BUILD" --prefix "$install_prefix") >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    check "$name: cmake --install" false
    continue
  fi
  mapfile -t dirs < <(manifest_dirs "$manifests")
  for dir in "${dirs[@]}"; do
    check "$name: the host's manifest in $dir" \
      grep -qF "\"path\": \"$(json_string "$prefix")/bin/vantrel-browser-host\"" \
      "$staged$dir/dev.vantrel.host.json"
  done
  check_eq "$name: the manifest lists the host's manifests there" \
    "$(printf '%s/dev.vantrel.host.json\n' "${dirs[@]}" | LC_ALL=C sort)" \
    "$(grep -F dev.vantrel.host.json "$records/install_manifest.txt" | LC_ALL=C sort)"
  mapfile -t entries < <(file_manager_entries "$manifests")
  for entry in "${entries[@]}"; do
    check "$name: the file manager's entry $entry" test -f "$staged$entry"
  done
  check_eq "$name: the manifest lists the file managers' entries" \
    "$(printf '%s\n' "${entries[@]}" | LC_ALL=C sort)" \
    "$(grep -E '/(nautilus/scripts|nemo/actions|kio/servicemenus)/' "$records/install_manifest.txt" |
      LC_ALL=C sort)"
  check "$name: the extension for the one click" test -s "$staged$prefix/share/vantrel/$extension_zip"
  check "$name: the bookmarklet's page" \
    cmp -s "$SOURCE/bookmarklet/install.html" "$staged$prefix/share/vantrel/bookmarklet.html"
  if [ -z "$destdir" ]; then
    check "$name: the desktop database maps vantrel: links" \
      grep -q '^x-scheme-handler/vantrel=vantrel.desktop' "$prefix/share/applications/mimeinfo.cache"
  fi
  [ -z "$then" ] || "then_$then" "$home" "$prefix"

  if ! (cd "$work" && env HOME="$home" DESTDIR="$uninstall_destdir" \
    cmake -D VANTREL_BUILD_DIR="$records" -P "$SOURCE/cmake/uninstall.cmake") \
    >"$work/uninstall.log" 2>&1; then
    cat "$work/uninstall.log" >&2
    check "$name: uninstall" false
    continue
  fi
  check_eq "$name: uninstall leaves the tree as before" "$expected" "$(snapshot "$root")"
  if [ "$then" = takeover ]; then
    for kept in "${config:-$home/.config}/chromium/NativeMessagingHosts/dev.vantrel.host.json" \
      "$home/.mozilla/native-messaging-hosts/dev.vantrel.host.json" "$prefix/bin/vantrel"; do
      check "$name: the uninstall names $kept as kept" grep -qF "kept $kept" "$work/uninstall.log"
    done
    check_eq "$name: the rebuilt desktop database maps the others' links only" \
      $'x-scheme-handler/later=later.desktop;\nx-scheme-handler/other=other.desktop;' \
      "$(grep '^x-scheme-handler/' "$prefix/share/applications/mimeinfo.cache" | LC_ALL=C sort)"
  fi
  check "$name: the records are gone" test ! -e "$records/install_manifest.txt" -a ! -e "$records/install_record.txt"
done

# The uninstall refuses, removing nothing, when it cannot tell where or what the install was.
# name|DESTDIR of the install|DESTDIR for the uninstall|the record removed|what it says
refusals=(
  "a DESTDIR other than the install's|%W/stage|%W/other||is not where the install went"
  "a DESTDIR for an install in place||%W/other||installed in place"
  "a manifest without its record|%W/stage||yes|install_record.txt does not exist"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r name destdir uninstall_destdir drop_record message <<<"$row"
  n=$((n + 1))
  case_dir=$work/$n home=$work/$n/home records=$work/$n.records
  mkdir -p "$home"
  destdir=${destdir//%W/$case_dir} uninstall_destdir=${uninstall_destdir//%W/$case_dir}
  own_records "$BUILD" "$records" env HOME="$home" DESTDIR="$destdir" \
    cmake --install "$BUILD" --prefix "$home/.local" >/dev/null 2>&1
  [ "$drop_record" = yes ] && rm "$records/install_record.txt"
  before=$(snapshot "$case_dir")
  status=0
  out=$(env HOME="$home" DESTDIR="$uninstall_destdir" \
    cmake -D VANTREL_BUILD_DIR="$records" -P "$SOURCE/cmake/uninstall.cmake" 2>&1) || status=$?
  check "$name: the uninstall fails" test "$status" -ne 0
  check "$name: says why" grep -qF "$message" <<<"$(tr -s ' \n' '  ' <<<"$out")"
  check_eq "$name: nothing removed" "$before" "$(snapshot "$case_dir")"
done

# A record edited by hand names paths no install writes: the uninstall refuses it whole, and
# removes nothing, the install's files included. %O is a file outside (its checksum in %S), %E
# an empty folder outside, %H the home.
# name|the line added to the record
edits=(
  "a file outside the prefix|file %S %O"
  "a file through .. out of the prefix|file %S %H/.local/../../outside"
  "an empty folder outside|folder %E"
  "a file of the home outside the prefix and the registrations' folders|file %S %H/.bashrc"
)
for row in "${edits[@]}"; do
  name=${row%%|*} line=${row#*|}
  n=$((n + 1))
  case_dir=$work/$n home=$work/$n/home records=$work/$n.records
  mkdir -p "$home" "$case_dir/empty"
  echo outside >"$case_dir/outside"
  echo outside >"$home/.bashrc"
  own_records "$BUILD" "$records" env -u XDG_DATA_HOME HOME="$home" \
    cmake --install "$BUILD" --prefix "$home/.local" >/dev/null 2>&1
  line=${line//%S/$(sha256sum "$case_dir/outside" | cut -d' ' -f1)}
  line=${line//%O/$case_dir/outside} line=${line//%E/$case_dir/empty}
  line=${line//%H/$home} line=${line//%C/$case_dir}
  echo "$line" >>"$records/install_record.txt"
  before=$(snapshot "$case_dir")
  status=0
  out=$(env HOME="$home" cmake -D VANTREL_BUILD_DIR="$records" -P "$SOURCE/cmake/uninstall.cmake" 2>&1) ||
    status=$?
  check "$name: the uninstall fails" test "$status" -ne 0
  check "$name: says why" grep -qF "outside the install's prefix" <<<"$(tr -s ' \n' '  ' <<<"$out")"
  check_eq "$name: nothing removed" "$before" "$(snapshot "$case_dir")"
done

# A second uninstall has nothing to go by: it says so and fails.
out=$(HOME="$work/1/home" cmake -D VANTREL_BUILD_DIR="$work/1.records" \
  -P "$SOURCE/cmake/uninstall.cmake" 2>&1)
check "uninstall without an install fails" test $? -ne 0
# CMake reflows its error text at about 70 columns, so a long build path moves the words to
# other lines: compare with the line breaks and indentation folded into single spaces.
check "uninstall without an install says why" \
  grep -qF "$work/1.records/install_record.txt does not exist" <<<"$(tr -s ' \n' '  ' <<<"$out")"

# Sequences of a user's day, each in a home of its own and ending with the home as before:
#   package:  `make install`, then `make package` (cpack installs the same build into its own
#             staging folder) and `make uninstall`
#   twice:    two installs into the same prefix, one uninstall: no empty folder, no desktop
#             database of ours left
#   failed:   an install, then a reinstall that fails half-way (a file where Dolphin's folder
#             was, near the end), then the uninstall: the first install's record still holds
#   linked:   HOME reached through a link (/home -> /var/home), the prefix spelt by the real
#             path: still a prefix in the home, the manifests in the user's browser folders
#   sudo:     root installing into a prefix in a user's home while HOME is root's own: refused
#             before anything is written, since it would register the host under /etc
seq_install() {
  env -u XDG_DATA_HOME HOME="${seq_home:-$home}" cmake --install "$BUILD" --prefix "${seq_prefix:-$home/.local}"
}
seq_uninstall() {
  env HOME="${seq_home:-$home}" cmake -D VANTREL_BUILD_DIR="$BUILD" -P "$SOURCE/cmake/uninstall.cmake"
}
seq_linked() {
  mkdir -p "$home/var/home/u" && ln -s var/home "$home/home"
  local seq_home=$home/home/u seq_prefix=$home/var/home/u/.local
  seq_install || return
  [ -f "$home/var/home/u/.config/chromium/NativeMessagingHosts/dev.vantrel.host.json" ] ||
    { echo "the manifests are not in the user's browser folders" >&2; return 1; }
  seq_uninstall && rm "$home/home" && rm -r "$home/var"
}
seq_sudo() {
  local seq_home=$case_dir.root seq_prefix=$home/.local
  mkdir -p "$seq_home" && chown 65534 "$home"
  if seq_install; then echo "root's install into a user's home was not refused" >&2; return 1; fi
  chown 0 "$home"
  [ ! -e "$home/.local" ] || { echo "the refused install wrote $home/.local" >&2; return 1; }
}
seq_package() {
  seq_install && HOME="$home" cpack --config "$BUILD/CPackConfig.cmake" -B "$case_dir.out" &&
    seq_uninstall
}
seq_twice() { seq_install && seq_install && seq_uninstall; }
seq_failed() {
  local blocker=$home/.local/share/kio/servicemenus
  seq_install || return
  rm -r "$blocker" && touch "$blocker"
  if seq_install; then echo "the reinstall with a file in the way did not fail" >&2; return 1; fi
  rm "$blocker" && seq_uninstall
}
sequences=(package twice failed linked)
[ "$(id -u)" = 0 ] && sequences+=(sudo)
for sequence in "${sequences[@]}"; do
  n=$((n + 1))
  case_dir=$work/$n home=$work/$n/home
  mkdir -p "$home"
  before=$(snapshot "$case_dir")
  status=0
  own_records "$BUILD" "$case_dir.records" "seq_$sequence" >"$work/sequence.log" 2>&1 || status=$?
  ((status == 0)) || cat "$work/sequence.log" >&2
  check "$sequence: every step as expected" test "$status" -eq 0
  check_eq "$sequence: the home as before" "$before" "$(snapshot "$case_dir")"
done

# Paths an install could not record are refused before anything is written, in the build too.
# Every prefix lies in the temporary home, so that an install that is not refused still writes
# nowhere else.
# name|home folder's name|prefix|XDG_CONFIG_HOME|what it says|XDG_DATA_HOME
bad_paths=(
  $'a prefix with a line break|home|%H/line\nbreak||control character'
  $'a prefix with a tab|home|%H/tab\there||control character'
  "a prefix with ;|home|%H/a;b||holds a \";\""
  "a home with ; and ~/.local|h;x|%H/.local||holds a \";\""
  "a prefix with a backslash|home|%H/a\\b||holds a backslash"
  "a prefix in Latin-1, not UTF-8|home|%H/caf"$'\xe9'"||not valid UTF-8"
  "a prefix with a UTF-16 surrogate in UTF-8|home|%H/s"$'\xed\xa0\x80'"||not valid UTF-8"
  "a relative prefix with a backslash|home|home/a\\b||holds a backslash"
  "XDG_CONFIG_HOME with ;|home|%H/.local|%H/c;fg|The browsers' folder holds a \";\""
  $'XDG_CONFIG_HOME with a line break|home|%H/.local|%H/c\nfg|control character'
  "XDG_DATA_HOME with ;|home|%H/.local||The file managers' folder holds a \";\"|%H/d;ata"
  $'XDG_DATA_HOME with a tab|home|%H/.local||control character|%H/d\tata'
)
records_before=$(cat "$BUILD/install_manifest.txt" "$BUILD/install_record.txt" 2>/dev/null | sha256sum)
for row in "${bad_paths[@]}"; do
  IFS='|' read -r -d '' name home_name prefix config message data <<<"$row" || :
  message=${message%$'\n'} data=${data%$'\n'}
  n=$((n + 1))
  bad=$work/$n home=$work/$n/$home_name
  mkdir -p "$home"
  prefix=${prefix//%H/$home} config=${config//%H/$home} data=${data//%H/$home}
  env=(-u XDG_DATA_HOME HOME="$home")
  [ -n "$config" ] && env+=(XDG_CONFIG_HOME="$config")
  [ -n "$data" ] && env+=(XDG_DATA_HOME="$data")
  status=0
  out=$(cd "$bad" && own_records "$BUILD" "$bad.records" env "${env[@]}" \
    cmake --install "$BUILD" --prefix "$prefix" 2>&1) || status=$?
  check "$name: refused" test "$status" -ne 0
  check "$name: says why" grep -qF "$message" <<<"$(tr -s ' \n' '  ' <<<"$out")"
  check_eq "$name: writes nothing" "" "$(find "$bad" -mindepth 1 ! -path "$home")"
  check_eq "$name: leaves no records" "" "$(ls -A "$bad.records")"
done
check_eq "the build's own install records as they were" "$records_before" \
  "$(cat "$BUILD/install_manifest.txt" "$BUILD/install_record.txt" 2>/dev/null | sha256sum)"

finish
