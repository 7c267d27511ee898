#!/usr/bin/env bash
# The macOS package's install.sh and uninstall.sh on Debian's POSIX sh (no osacompile here, so
# no applet, but where stand-ins build one): install then uninstall leaves the prefix's folder
# and the home folder as they were, compared file by file (type, mode, content), with what was
# there before left alone, for prefixes and homes with blanks, quotes, [ ] ; * ? & < > $ % and
# non-ASCII; the Quick Actions in ~/Library/Services are property lists whose shell command
# starts the prefix's vantrel-link; uninstalling one prefix leaves the manifests, the Quick
# Actions and the applet that a later install of another prefix made, and a manifest and a
# Quick Action the user edited; the install's own checks (a prefix or home with
# control characters, also when a relative prefix takes them from the current folder, an
# incomplete package, a home folder it cannot write, CDPATH, a umask of 077) fail or hold as
# they should.
# Usage: macos_install_test.sh [PACKAGE.tar.gz]
#   Without a package, one is laid out from the sources with stand-in binaries: the scripts
#   do not look inside them.
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
require_tools sh awk find sha256sum python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 1 ]; then
  tar -xzf "$1" -C "$work"
  package=$(ls -d "$work"/vantrel-*-macos-universal)
else
  package=$work/vantrel-0.0.0-macos-universal
  printf 'stand-in\n' >"$work/bin"
  printf 'zip\n' >"$work/vantrel-extension-0.0.0.zip"
  "$root/packaging/macos/stage-package" "$package" "$work/bin" "$work/bin" "$work/bin" \
    "$root/doc/vantrel.1.in" "$root/doc/vantrel.ja.1.in" "$work/vantrel-extension-0.0.0.zip" \
    "$root/packaging/browser-host"
fi
name=$(basename "$package")
chromium_origin='"chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/"'
support='Library/Application Support'
browsers=("Google/Chrome" Chromium "Microsoft Edge" "BraveSoftware/Brave-Browser" Mozilla)
services=Library/Services
# action|its verb
quick_actions=("vantrel-copy-web|--copy-web" "vantrel-open-web|--open-web")

# shell_command WFLOW: the command of the workflow's one "Run Shell Script" action, read as a
# property list.
shell_command() {
  python3 -c 'import plistlib, sys
print(plistlib.load(open(sys.argv[1], "rb"))["actions"][0]["action"]["ActionParameters"]["COMMAND_STRING"])' "$1"
}
# check_quick_actions NAME HOME PREFIX: both Quick Actions in HOME start PREFIX's vantrel-link,
# the path one single-quoted word of the shell command.
check_quick_actions() {
  local row action verb q="'"
  local word="$q${3//$q/$q\\$q$q}/bin/vantrel-link$q"
  for row in "${quick_actions[@]}"; do
    action=${row%|*} verb=${row#*|}
    check_eq "$1: $action starts the prefix's vantrel-link" "exec $word $verb -- \"\$@\"" \
      "$(shell_command "$2/$services/$action.workflow/Contents/document.wflow")"
    check "$1: $action's Info.plist" \
      cmp -s "$package/services/$action.workflow/Contents/Info.plist" \
      "$2/$services/$action.workflow/Contents/Info.plist"
  done
}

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

# name|prefix (relative to the case's folder)|how uninstall.sh is run|before (what is there)|
#   the home folder's name
#   installed: PREFIX/share/vantrel/uninstall.sh, no arguments; package: the package's own,
#   with --prefix. before: "used" puts Chrome's profile with another host's manifest, a
#   program of the prefix and the user's own Applications folder in place.
cases=(
  "an empty home|p|installed||home"
  "a used home and prefix|p|installed|used|home"
  "the package's uninstall.sh|p|package|used|home"
  "a prefix with blanks, quotes and a backslash|my \"tools\" \\x|installed||home"
  "a prefix and home with [ ] ; * ? and non-ASCII|p [a];*?é|package|used|h [x;*?ü"
  "a prefix with ' & < > \$ and %|it's & <a> \$x %y|installed||home"
  "installed twice|p|installed|twice|home"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r case_name rel how before home_name <<<"$row"
  n=$((n + 1))
  base=$work/case$n home=$base/$home_name prefix=$base/$rel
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
  check_quick_actions "$case_name" "$home" "$prefix"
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

# Stand-ins for the tools that build the applet on macOS: osacompile lays out a bundle, plutil
# and codesign accept it.
fakes=$work/fakes
mkdir -p "$fakes"
printf '#!/bin/sh\n[ "$1" = -o ] || exit 2\nmkdir -p "$2/Contents/Resources/Scripts" &&\n  cp "$3" "$2/Contents/Resources/Scripts/main.scpt" && echo plist >"$2/Contents/Info.plist"\n' \
  >"$fakes/osacompile"
printf '#!/bin/sh\nexit 0\n' >"$fakes/plutil"
printf '#!/bin/sh\nexit 0\n' >"$fakes/codesign"
chmod 755 "$fakes"/*

# Two prefixes installed one after the other, each with its applet: uninstalling the first
# leaves what the second put in the home folder (its manifests and its applet, which name the
# second prefix); uninstalling the second leaves a manifest the user edited, and no other file.
base=$work/two home=$base/home
mkdir -p "$home"
extra_env=(PATH="$fakes:/usr/bin:/bin")
app=$home/Applications/Vantrel.app
for which in first second; do
  status=0
  out=$(run "$base" sh "$package/install.sh" --prefix "$base/$which" 2>&1) || status=$?
  check_eq "two prefixes: install.sh --prefix $which exits 0" 0 "$status" || printf '%s\n' "$out" >&2
  check "two prefixes: the applet starts $which's vantrel first" \
    grep -qF "\"$base/$which/bin/vantrel\"" "$app/Contents/Resources/Vantrel.applescript"
  check_quick_actions "two prefixes: $which" "$home" "$base/$which"
done
home_after_second=$(snapshot "$home")
status=0
out=$(run "$base" sh "$base/first/share/vantrel/uninstall.sh" 2>&1) || status=$?
check_eq "two prefixes: uninstall.sh of the first exits 0" 0 "$status" || printf '%s\n' "$out" >&2
check_eq "two prefixes: the second's manifests and applet stay" "$home_after_second" "$(snapshot "$home")"
check "two prefixes: the first prefix's files are gone" test ! -e "$base/first"
check "two prefixes: the uninstall names the applet it kept" grep -qF "kept $app" <<<"$out"
edited="$home/$support/Chromium/NativeMessagingHosts/dev.vantrel.host.json"
echo '{"edited": true}' >"$edited"
# A Quick Action the user opened in Automator and saved again: the command is the user's now.
edited_action="$home/$services/vantrel-open-web.workflow/Contents/document.wflow"
sed 's/--open-web/--open-web --verbose/' "$edited_action" >"$work/edited.wflow"
cat "$work/edited.wflow" >"$edited_action"
status=0
out=$(run "$base" sh "$base/second/share/vantrel/uninstall.sh" 2>&1) || status=$?
check_eq "two prefixes: uninstall.sh of the second exits 0" 0 "$status" || printf '%s\n' "$out" >&2
check "two prefixes: the uninstall names the edited manifest it kept" grep -qF "kept $edited" <<<"$out"
check "two prefixes: the uninstall names the edited Quick Action it kept" \
  grep -qF "kept $edited_action" <<<"$out"
# The folders the first install made stay, empty: they held the second's files when the first
# went, and the second did not make them. The edited Quick Action stays whole.
check_eq "two prefixes: of the files, only the edited manifest and Quick Action are left" \
  "./Library/Application Support/Chromium/NativeMessagingHosts/dev.vantrel.host.json
./$services/vantrel-open-web.workflow/Contents/Info.plist
./$services/vantrel-open-web.workflow/Contents/document.wflow" \
  "$(cd "$home" && find . ! -type d | LC_ALL=C sort)"
check_eq "two prefixes: the edited manifest as the user left it" '{"edited": true}' "$(cat "$edited")"
check "two prefixes: the edited Quick Action as the user left it" \
  cmp -s "$work/edited.wflow" "$edited_action"
check "two prefixes: the second prefix's files are gone" test ! -e "$base/second"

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
check_eq "umask 077: the Quick Actions' folders are 755 and files 644" "" \
  "$(find "$home/$services" \( -type d ! -perm 755 \) -o \( -type f ! -perm 644 \))"
check_eq "umask 077: both Quick Actions' two files" 4 "$(find "$home/$services" -type f | wc -l)"

# Refused before anything is written: prefixes and homes with control characters (a relative
# prefix's taken from the current folder too), an incomplete package.
base=$work/refused
mkdir -p "$base/home" "$base/p" "$base/a"$'\t'"b" "$base/h"$'\n'"x"
cp -r "$package" "$base/incomplete"
rm "$base/incomplete/bin/vantrel-browser-host"
extra_env=()
# name|package|the folder it runs in|home|prefix|what the message says
refusals=(
  "a prefix with a line break|$package|$base|$base/home|$base/p/a"$'\n'"b|control character"
  "a prefix with a tab|$package|$base|$base/home|$base/p/a"$'\t'"b|control character"
  "a relative prefix in a folder with a tab|$package|$base/a"$'\t'"b|$base/home|p|control character"
  "a home with a line break|$package|$base|$base/h"$'\n'"x|$base/p/ok|home folder holds a control character"
  "a package without the host|$base/incomplete|$base|$base/home|$base/p/ok|bin/vantrel-browser-host is missing"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r -d '' case_name pkg cwd home bad_prefix message <<<"$row" || :
  message=${message%$'\n'}
  snapshot_before=$(snapshot "$base")
  status=0
  out=$(run "$cwd" sh "$pkg/install.sh" --prefix "$bad_prefix" 2>&1) || status=$?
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

# What the user changed under the prefix stays and is named: a program another build replaced,
# a completion the user edited; the rest goes. The uninstall of an installed copy keeps to its
# own prefix, whatever PREFIX says.
base=$work/changed
home=$base/home
mkdir -p "$home" "$base/other/share/vantrel"
echo other >"$base/other/share/vantrel/installed.txt"
run "$base" sh "$package/install.sh" --prefix "$base/p" >/dev/null 2>&1
echo "another build" >"$base/p/bin/vantrel"
echo "# mine" >>"$base/p/share/bash-completion/completions/vantrel"
status=0
out=$(extra_env=(PREFIX="$base/other") run "$base" sh "$base/p/share/vantrel/uninstall.sh" 2>&1) || status=$?
check_eq "changed files: uninstall.sh exits 0" 0 "$status" || printf '%s\n' "$out" >&2
for kept in bin/vantrel share/bash-completion/completions/vantrel; do
  check "changed files: names $kept as kept" grep -qF "kept $base/p/$kept" <<<"$out"
done
check_eq "changed files: only they are left in the prefix" \
  "$(printf '%s\n' ./bin/vantrel ./share/bash-completion/completions/vantrel)" \
  "$(cd "$base/p" && find . -type f | LC_ALL=C sort)"
check "changed files: PREFIX in the environment left alone" test -f "$base/other/share/vantrel/installed.txt"

# A list edited to name a path outside the prefix or the home is refused whole: nothing goes.
# name|the line added (%B: the case's folder, %S: a checksum of the outside file)
edits=(
  "a file outside the prefix|file %S %B/outside"
  "a file through .. out of the prefix|file %S %B/p/../outside"
  "a folder outside the prefix|folder %B/empty"
  "a user's file outside the home|user-file %B/outside"
)
edit_n=0
for row in "${edits[@]}"; do
  case_name=${row%%|*} line=${row#*|}
  base=$work/edited-$((++edit_n))
  home=$base/home
  mkdir -p "$home" "$base/empty"
  echo outside >"$base/outside"
  run "$base" sh "$package/install.sh" --prefix "$base/p" >/dev/null 2>&1
  line=${line//%S/$(sha256sum "$base/outside" | cut -d' ' -f1)}
  echo "${line//%B/$base}" >>"$base/p/share/vantrel/installed.txt"
  snapshot_before=$(snapshot "$base")
  status=0
  out=$(run "$base" sh "$base/p/share/vantrel/uninstall.sh" 2>&1) || status=$?
  check "$case_name: uninstall.sh fails and says why" \
    bash -c '[ "$1" -ne 0 ] && grep -q "was the list edited" <<<"$2"' _ "$status" "$out"
  check_eq "$case_name: nothing removed" "$snapshot_before" "$(snapshot "$base")"
done

finish
