#!/usr/bin/env bash
# The macOS package's install.sh and uninstall.sh on Debian's POSIX sh (no osacompile here, so
# no applet): install then uninstall leaves the prefix's folder and the home folder as they
# were, compared file by file (type, mode, content), with what was there before left alone;
# the install's own checks (a prefix with control characters, an incomplete package, a home
# folder it cannot write, CDPATH, a umask of 077) fail or hold as they should.
# Usage: macos_install_test.sh [PACKAGE.tar.gz]
#   Without a package, one is laid out from the sources with stand-in binaries: the scripts
#   do not look inside them.
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
require_tools sh awk find sha256sum

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 1 ]; then
  tar -xzf "$1" -C "$work"
  package=$(ls -d "$work"/vantrel-*-macos-universal)
else
  package=$work/vantrel-0.0.0-macos-universal
  printf 'stand-in\n' >"$work/bin"
  printf 'zip\n' >"$work/vantrel-extension-0.0.0.zip"
  "$root/packaging/macos/stage-package" "$package" "$work/bin" "$work/bin" \
    "$root/doc/vantrel.1.in" "$root/doc/vantrel.ja.1.in" "$work/vantrel-extension-0.0.0.zip" \
    "$root/packaging/browser-host"
fi
name=$(basename "$package")
chromium_origin='"chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/"'
support='Library/Application Support'
browsers=("Google/Chrome" Chromium "Microsoft Edge" "BraveSoftware/Brave-Browser" Mozilla)

snapshot() {
  (cd "$1" && find . -printf '%y %m %p\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}
# run DIR COMMAND...: runs a command in DIR with a clean environment and the case's HOME.
run() {
  local dir=$1
  shift
  (cd "$dir" && env -i PATH=/usr/bin:/bin HOME="$home" ${extra_env[@]+"${extra_env[@]}"} "$@")
}

# name|prefix (relative to the case's folder)|how uninstall.sh is run|before (what is there)
#   installed: PREFIX/share/vantrel/uninstall.sh, no arguments; package: the package's own,
#   with --prefix. before: "used" puts Chrome's profile with another host's manifest, a
#   program of the prefix and the user's own Applications folder in place.
cases=(
  "an empty home|p|installed|"
  "a used home and prefix|p|installed|used"
  "the package's uninstall.sh|p|package|used"
  "a prefix with blanks, quotes and a backslash|my \"tools\" \\x|installed|"
  "installed twice|p|installed|twice"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r case_name rel how before <<<"$row"
  n=$((n + 1))
  base=$work/case$n home=$base/home prefix=$base/$rel
  mkdir -p "$home"
  extra_env=()
  if [ "$before" = used ]; then
    mkdir -p "$home/$support/Google/Chrome/Default" "$home/$support/Google/Chrome/NativeMessagingHosts" \
      "$home/Applications" "$prefix/bin"
    echo '{}' >"$home/$support/Google/Chrome/NativeMessagingHosts/other.host.json"
    echo 'prefs' >"$home/$support/Google/Chrome/Default/Preferences"
    printf '#!/bin/sh\n' >"$prefix/bin/other"
  fi
  snapshot_before=$(snapshot "$base")
  status=0
  out=$(run "$base" sh "$package/install.sh" --prefix "$prefix" 2>&1) || status=$?
  check_eq "$case_name: install.sh exits 0" 0 "$status" || printf '%s\n' "$out" >&2
  if [ "$before" = twice ]; then
    status=0
    run "$base" sh "$package/install.sh" --prefix "$prefix" >/dev/null 2>&1 || status=$?
    check_eq "$case_name: install.sh exits 0 the second time" 0 "$status"
  fi
  check "$case_name: says the link handler was not built" grep -q "osacompile not found" <<<"$out"
  json_path=${prefix//\\/\\\\}
  json_path=${json_path//\"/\\\"}
  for browser in "${browsers[@]}"; do
    manifest="$home/$support/$browser/NativeMessagingHosts/dev.vantrel.host.json"
    id=$chromium_origin
    [ "$browser" = Mozilla ] && id='"vantrel@vantrel.dev"'
    check "$case_name: $browser's manifest names the host and admits the extension" \
      grep -qF -e "\"path\": \"$json_path/bin/vantrel-browser-host\"," "$manifest"
    check "$case_name: $browser's manifest admits the extension" grep -qF "$id" "$manifest"
  done
  for file in bookmarklet.html uninstall.sh "$(basename "$package"/share/vantrel/vantrel-extension-*.zip)"; do
    check "$case_name: share/vantrel/$file" test -s "$prefix/share/vantrel/$file"
  done

  status=0
  if [ "$how" = package ]; then
    out=$(run "$base" sh "$package/uninstall.sh" --prefix "$prefix" 2>&1) || status=$?
  else
    out=$(run "$base" sh "$prefix/share/vantrel/uninstall.sh" 2>&1) || status=$?
  fi
  check_eq "$case_name: uninstall.sh exits 0" 0 "$status" || printf '%s\n' "$out" >&2
  check_eq "$case_name: uninstall leaves everything as before" "$snapshot_before" "$(snapshot "$base")"
done

# After an uninstall there is nothing to go by.
status=0
out=$(run "$work/case1" sh "$package/uninstall.sh" --prefix "$work/case1/p" 2>&1) || status=$?
check "uninstall.sh with nothing installed fails and says why" \
  bash -c '[ "$1" -eq 1 ] && grep -q "nothing was installed" <<<"$2"' _ "$status" "$out"

# CDPATH exported and the package named by a relative path: cd would print the folder it found.
base=$work/cdpath home=$base/home
mkdir -p "$home"
cp -r "$package" "$base/"
extra_env=(CDPATH=".:$work")
status=0
out=$(run "$base" sh "$name/install.sh" --prefix "$base/p" 2>&1) || status=$?
check_eq "CDPATH: install.sh exits 0" 0 "$status" || printf '%s\n' "$out" >&2
check "CDPATH: the command is installed" cmp -s "$package/bin/vantrel" "$base/p/bin/vantrel"
status=0
out=$(run "$base" sh "p/share/vantrel/uninstall.sh" 2>&1) || status=$?
check_eq "CDPATH: uninstall.sh exits 0" 0 "$status" || printf '%s\n' "$out" >&2
check "CDPATH: uninstall removes the prefix's files" test ! -e "$base/p"

# A umask of 077 (as sudo keeps a user's): what users and browsers read is readable by all.
base=$work/umask home=$base/home
mkdir -p "$home"
extra_env=()
status=0
(umask 077 && cd "$base" && env -i PATH=/usr/bin:/bin HOME="$home" sh "$package/install.sh" \
  --prefix "$base/p" >/dev/null 2>&1) || status=$?
check_eq "umask 077: install.sh exits 0" 0 "$status"
check_eq "umask 077: the prefix's folders are 755" "" \
  "$(find "$base/p" -type d ! -perm 755)"
check_eq "umask 077: the prefix's files are 644 or 755" "" \
  "$(find "$base/p" -type f ! -perm 644 ! -perm 755)"
check_eq "umask 077: the programs are 755" "755 755" \
  "$(stat -c %a "$base/p/bin/vantrel" "$base/p/bin/vantrel-browser-host" | tr '\n' ' ' | sed 's/ $//')"
check_eq "umask 077: the browsers' manifests are 644" "" \
  "$(find "$home" -name dev.vantrel.host.json ! -perm 644)"

# Refused before anything is written: prefixes with control characters, an incomplete package.
base=$work/refused home=$base/home
mkdir -p "$home" "$base/p"
cp -r "$package" "$base/incomplete"
rm "$base/incomplete/bin/vantrel-browser-host"
# name|package|prefix|what the message says
refusals=(
  "a prefix with a line break|$package|$base/p/a"$'\n'"b|control character"
  "a prefix with a tab|$package|$base/p/a"$'\t'"b|control character"
  "a package without the host|$base/incomplete|$base/p/ok|bin/vantrel-browser-host is missing"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r -d '' case_name pkg bad_prefix message <<<"$row" || :
  message=${message%$'\n'}
  snapshot_before=$(snapshot "$base")
  status=0
  out=$(run "$base" sh "$pkg/install.sh" --prefix "$bad_prefix" 2>&1) || status=$?
  check "$case_name: install.sh exits 1 and says why" \
    bash -c '[ "$1" -eq 1 ] && grep -qF -- "$3" <<<"$2"' _ "$status" "$out" "$message"
  check_eq "$case_name: nothing written" "$snapshot_before" "$(snapshot "$base")"
done

# A per-user step that fails (a home folder it cannot write) fails the install with a message,
# and uninstall.sh still removes what was written.
base=$work/nohome
mkdir -p "$base"
home=$base/missing-home
snapshot_before=$(snapshot "$base")
status=0
out=$(run "$base" sh "$package/install.sh" --prefix "$base/p" 2>&1) || status=$?
check "a home folder it cannot write: install.sh exits 1 and says why" \
  bash -c '[ "$1" -eq 1 ] && grep -q "home folder .* is missing or not writable" <<<"$2"' _ "$status" "$out"
check "a home folder it cannot write: no \"installed\" claim at the end" \
  bash -c '! grep -q "vantrel is installed" <<<"$1"' _ "$out"
status=0
run "$base" sh "$base/p/share/vantrel/uninstall.sh" >/dev/null 2>&1 || status=$?
check_eq "a home folder it cannot write: uninstall.sh exits 0" 0 "$status"
check_eq "a home folder it cannot write: uninstall leaves everything as before" "$snapshot_before" \
  "$(snapshot "$base")"

finish
