#!/bin/sh
# Removes vantrel as install.sh installed it on macOS: exactly what install.sh noted in
# PREFIX/share/vantrel/installed.txt. Files under the prefix; for the user who runs it (the one
# who ran sudo, under sudo), the browsers' host manifests, the Quick Actions in
# ~/Library/Services and Vantrel.app, whose "vantrel:" link registration Launch Services drops;
# then each folder install.sh made, when it is empty.
# A manifest, a Quick Action's file or Vantrel.app goes only while it is this prefix's: a
# manifest the same as the prefix's copy in share/vantrel/browser-host, a Quick Action's file
# the same as its copy in share/vantrel/services, an applet built from the prefix's
# link-handler/Vantrel.applescript. One that another install has since put there (naming
# another prefix) or that the user changed stays, and is named.
# A file under the prefix goes only while its checksum is the one install.sh noted: a program
# another build replaced, or a completion the user edited, stays, and is named. A list that
# names a path outside the prefix (files, folders) or outside the user's home folder (the
# user's registrations), or one with "." or ".." in it, is refused whole: nothing is removed.
# Usage: sh uninstall.sh [--prefix DIR]
#   Run from PREFIX/share/vantrel, it removes that install (a PREFIX in the environment does
#   not move it elsewhere); from the package, the one under /usr/local, or PREFIX=DIR /
#   --prefix DIR.
set -eu
unset CDPATH

fail() {
  echo "uninstall.sh: $*" >&2
  exit 1
}
here=$(cd -- "$(dirname -- "$0")" && pwd -P) || fail "cannot find the script's folder"
if [ -f "$here/installed.txt" ]; then
  prefix=$(dirname -- "$(dirname -- "$here")")
else
  prefix=${PREFIX:-/usr/local}
fi

usage() {
  echo "usage: sh uninstall.sh [--prefix DIR]   (PREFIX=DIR works too)" >&2
  exit "$1"
}
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || usage 2; prefix=$2; shift 2 ;;
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    -h | --help) usage 0 ;;
    *) echo "uninstall.sh: unknown argument: $1" >&2; usage 2 ;;
  esac
done
[ -n "$prefix" ] || usage 2
case $prefix in /*) ;; *) prefix=$(pwd -P)/$prefix ;; esac
record=$prefix/share/vantrel/installed.txt
[ -f "$record" ] || fail "$record does not exist: nothing was installed under $prefix by install.sh"
# Every line names what it is; anything else means the list is not install.sh's.
if grep -Ev '^(file [0-9a-f]{64}|folder|user-file|user-folder|app) /' "$record" >/dev/null; then
  fail "$record holds lines that install.sh does not write; nothing was removed"
fi

# as_user COMMAND...: runs a per-user step as the user who ran sudo, or as ourselves.
as_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    sudo -H -u "$SUDO_USER" "$@"
  else
    "$@"
  fi
}
# lines KIND: the paths of that kind, deepest first (a folder's contents before the folder).
lines() { sed -n "s|^$1 ||p" "$record" | LC_ALL=C sort -r -u; }

# The prefix as install.sh spelt it in the list (this folder, reached through a link maybe).
recorded=$(sed -n 's|^file [0-9a-f]* \(/.*\)/share/vantrel/uninstall\.sh$|\1|p' "$record" | head -n 1)
[ -n "$recorded" ] &&
  [ "$(cd -- "$recorded" 2>/dev/null && pwd -P)" = "$(cd -- "$prefix" 2>/dev/null && pwd -P)" ] ||
  fail "$record is not the list of an install into $prefix; nothing was removed"
prefix=$recorded
# Each path where install.sh writes: files and folders under the prefix, the user's
# registrations under the user's home folder. Checked whole before anything is removed.
user_home=$(as_user sh -c 'printf "%s" "${HOME:-}"') || fail "cannot find the user's home folder"
# outside PATH ROOT: whether PATH is not ROOT/something, or walks with "." or "..".
outside() {
  case $1 in
    */./* | */../* | */. | */.. | *//*) return 0 ;;
    "${2%/}"/?*) return 1 ;;
    *) return 0 ;;
  esac
}
# The folders install.sh made: the prefix's, and the prefix and its parents that were missing.
above_prefix() { case $prefix/ in "${1%/}"/*) ! outside "$prefix" "$1" ;; *) return 1 ;; esac; }
{ sed -n 's|^file [0-9a-f]* ||p' "$record"; lines folder; } | while IFS= read -r path; do
  ! outside "$path" "$prefix" ||
    { grep -qxF "folder $path" "$record" && { [ "$path" = "$prefix" ] || above_prefix "$path"; }; } ||
    fail "$record names $path, outside $prefix: no install.sh writes there (was the list edited?); nothing was removed"
done || exit 1
{ lines user-file; lines user-folder; lines app; } | while IFS= read -r path; do
  [ -n "$user_home" ] && ! outside "$path" "$user_home" ||
    fail "$record names $path, outside the home folder ${user_home:-(none)}: no install.sh writes there (was the list edited?); nothing was removed"
done || exit 1

# The user's part first: the applet (unregistered, then removed), the manifests and the Quick
# Actions' files, their folders.
# What this prefix installed them from, to compare with.
data=$prefix/share/vantrel
lines app | as_user sh -c '
  set -eu
  source=$1/link-handler/Vantrel.applescript
  lsregister=/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister
  while IFS= read -r app; do
    [ -e "$app" ] || [ -L "$app" ] || continue
    if [ -L "$app" ] || ! cmp -s -- "$source" "$app/Contents/Resources/Vantrel.applescript"; then
      echo "kept $app: it is not the one built for this prefix (another install made it since, or it changed)"
      continue
    fi
    [ ! -x "$lsregister" ] || "$lsregister" -u "$app" || :
    rm -rf -- "$app" || { echo "uninstall.sh: cannot remove $app" >&2; exit 1; }
    echo "removed $app"
  done' sh "$data" || fail "the steps for the user failed (see above)"
{ lines user-file; lines user-folder; } | as_user sh -c '
  set -eu
  while IFS= read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      rmdir -- "$path" 2>/dev/null && echo "removed $path/" || :
    elif [ -e "$path" ] || [ -L "$path" ]; then
      case $path in
        */Library/Services/*.workflow/Contents/Info.plist)
          # The same for every prefix: it stays with a command that is not this prefix'"'"'s.
          copy=$1/services/${path##*/Library/Services/}
          command=${path%/Info.plist}/document.wflow
          if [ -L "$command" ] || { [ -e "$command" ] &&
            ! cmp -s -- "${copy%/Info.plist}/document.wflow" "$command"; }; then
            echo "kept $path: its Quick Action runs another command than this prefix installed"
            continue
          fi ;;
        */Library/Services/*.workflow/Contents/document.wflow)
          copy=$1/services/${path##*/Library/Services/} ;;
        */Mozilla/NativeMessagingHosts/dev.vantrel.host.json)
          copy=$1/browser-host/dev.vantrel.host.firefox.json ;;
        */NativeMessagingHosts/dev.vantrel.host.json)
          copy=$1/browser-host/dev.vantrel.host.chromium.json ;;
        *) copy= ;;
      esac
      if [ -z "$copy" ] || [ -L "$path" ] || ! cmp -s -- "$copy" "$path"; then
        echo "kept $path: it is not the one this prefix installed (another install wrote it since, or it was edited)"
        continue
      fi
      rm -f -- "$path" || { echo "uninstall.sh: cannot remove $path" >&2; exit 1; }
      echo "removed $path"
    fi
  done
  # The services menu and Finder forget the Quick Actions that went.
  pbs=/System/Library/CoreServices/pbs
  [ ! -x "$pbs" ] || "$pbs" -update >/dev/null 2>&1 || :' sh "$data" ||
  fail "the steps for the user failed (see above)"

# Then the prefix: the files still as install.sh left them, installed.txt itself, and the
# folders left empty.
files=$(sed -n 's|^file ||p' "$record" | LC_ALL=C sort -k 2 -r -u)
folders=$(lines folder)
printf '%s\n' "$files" | while IFS=' ' read -r sum path; do
  [ -n "$path" ] || continue
  if [ -L "$path" ] || { [ -e "$path" ] && [ "$(shasum -a 256 <"$path" | cut -d' ' -f1)" != "$sum" ]; }; then
    echo "kept $path: it changed since the install (another build's, or edited)"
  elif [ -e "$path" ]; then
    rm -f -- "$path" || fail "cannot remove $path"
    echo "removed $path"
  fi
done
rm -f -- "$record" || fail "cannot remove $record"
printf '%s\n' "$folders" | while IFS= read -r path; do
  [ -n "$path" ] && [ -d "$path" ] || continue
  rmdir -- "$path" 2>/dev/null && echo "removed $path/" || :
done
echo "vantrel is removed from $prefix."
