#!/usr/bin/env bash
# The macOS package's install.sh, without a Mac: from the package that scripts/build-macos
# packed, into temporary prefixes (--prefix DIR, --prefix=DIR, PREFIX=DIR, a relative one, one
# with blanks, quotes and a backslash) on Debian's POSIX sh and with no osacompile, it installs
# every file with its mode, the link handler's sources looking in the prefix first, and the
# browser host's manifests for each browser and the two Quick Actions into the user's home and
# nothing else there; wrong arguments exit 2.
# Usage: macos_package_test.sh MACOS_BUILD_DIR (what scripts/build-macos made)
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$1" && pwd)

package=$(ls "$BUILD"/vantrel-*-macos-universal.tar.gz 2>/dev/null)
[[ -f $package ]] || { echo "no package in $BUILD: scripts/build-macos packs it" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$package" -C "$work"
unpacked=$(ls -d "$work"/vantrel-*-macos-universal)
# vantrel's licence and the notices of every library built into the binaries, at the top.
check "the package holds vantrel's LICENSE" cmp -s "$(dirname "$0")/../../LICENSE" "$unpacked/LICENSE"
for notice in 'SQLite 3' 'PCRE2 10' 'utf8proc 2' 'LLVM libc++ and libc++abi '; do
  check "the notices name $notice" grep -q "^$notice" "$unpacked/THIRD-PARTY-NOTICES.txt"
done
check "the notices carry the LLVM exception" \
  grep -q 'LLVM Exceptions to the Apache 2.0 License' "$unpacked/THIRD-PARTY-NOTICES.txt"
installed_files=(
  "bin/vantrel|755"
  "bin/vantrel-browser-host|755"
  "bin/vantrel-link|755"
  "share/vantrel/services/vantrel-copy-web.workflow/Contents/Info.plist|644"
  "share/vantrel/services/vantrel-copy-web.workflow/Contents/document.wflow|644"
  "share/vantrel/services/vantrel-open-web.workflow/Contents/Info.plist|644"
  "share/vantrel/services/vantrel-open-web.workflow/Contents/document.wflow|644"
  "share/vantrel/browser-host/dev.vantrel.host.chromium.json|644"
  "share/vantrel/browser-host/dev.vantrel.host.firefox.json|644"
  "share/man/man1/vantrel.1|644"
  "share/man/ja/man1/vantrel.1|644"
  "share/bash-completion/completions/vantrel|644"
  "share/zsh/site-functions/_vantrel|644"
  "share/fish/vendor_completions.d/vantrel.fish|644"
  "share/vantrel/link-handler/build-app.sh|755"
  "share/vantrel/link-handler/Info.plist|644"
  "share/vantrel/link-handler/Vantrel.applescript|644"
)
# install_case NAME PREFIX ARGS...: installs with ARGS (PREFIX= in the environment when the
# arguments name none) and checks the tree under PREFIX.
install_case() {
  local name=$1 prefix=$2
  shift 2
  local out status=0
  out=$(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" ${PREFIX_ENV:+PREFIX="$PREFIX_ENV"} \
    sh "$unpacked/install.sh" "$@" 2>&1) || status=$?
  check "$name: exits 0" test "$status" -eq 0
  check "$name: says the link handler was not built" grep -q "osacompile not found" <<<"$out"
  local row file mode
  for row in "${installed_files[@]}"; do
    file=${row%|*} mode=${row#*|}
    check "$name: $file with mode $mode" test "$(stat -c %a "$prefix/$file" 2>/dev/null)" = "$mode"
  done
  local program
  for program in vantrel vantrel-browser-host vantrel-link; do
    check "$name: $program is the universal one" cmp -s "$prefix/bin/$program" "$BUILD/$program"
  done
  check "$name: the manual page" cmp -s "$prefix/share/man/man1/vantrel.1" "$BUILD/arm64/doc/vantrel.1"
  check "$name: the Japanese manual page" \
    cmp -s "$prefix/share/man/ja/man1/vantrel.1" "$BUILD/arm64/doc/vantrel.ja.1"
  # The applet tries this prefix's vantrel first, the path one AppleScript string.
  local applescript_path=${prefix//\\/\\\\}
  applescript_path=${applescript_path//\"/\\\"}
  check "$name: the link handler looks in the prefix first" grep -qF \
    "property vantrelCandidates : {\"$applescript_path/bin/vantrel\", \"/opt/homebrew/bin/vantrel\"" \
    "$prefix/share/vantrel/link-handler/Vantrel.applescript"
  # The host's manifests, for this user: the host's path one JSON string.
  local json_path=${prefix//\\/\\\\}
  json_path=${json_path//\"/\\\"}
  local support="$work/home/Library/Application Support" browser manifest id
  for browser in "Google/Chrome" Chromium "Microsoft Edge" "BraveSoftware/Brave-Browser" Mozilla; do
    manifest="$support/$browser/NativeMessagingHosts/dev.vantrel.host.json"
    id='"chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/"'
    [ "$browser" = Mozilla ] && id='"vantrel@vantrel.dev"'
    check "$name: $browser's host manifest names the host" grep -qF \
      "\"path\": \"$json_path/bin/vantrel-browser-host\"," "$manifest"
    check "$name: $browser's host manifest admits the extension" grep -qF "$id" "$manifest"
  done
  local action
  for action in vantrel-copy-web vantrel-open-web; do
    check "$name: $action in ~/Library/Services is the prefix's" cmp -s \
      "$prefix/share/vantrel/services/$action.workflow/Contents/document.wflow" \
      "$work/home/Library/Services/$action.workflow/Contents/document.wflow"
    check "$name: $action starts the prefix's vantrel-link" grep -qF \
      "$prefix/bin/vantrel-link" "$work/home/Library/Services/$action.workflow/Contents/document.wflow"
  done
  check "$name: the home folder gets the manifests and Quick Actions alone" test -z \
    "$(find "$work/home" -type f ! -path "$support/*/NativeMessagingHosts/dev.vantrel.host.json" \
      ! -path "$work/home/Library/Services/vantrel-*.workflow/Contents/*")"
  rm -rf "$work/home" && mkdir -p "$work/home"
}
mkdir -p "$work/home"
install_case "--prefix DIR" "$work/p1" --prefix "$work/p1"
install_case "--prefix=DIR" "$work/p2" "--prefix=$work/p2"
PREFIX_ENV="$work/p3" install_case "PREFIX=DIR" "$work/p3"
install_case "a relative prefix" "$work/rel" --prefix rel
install_case 'a prefix with blanks, quotes and a backslash' "$work/my \"tools\" \\x" \
  --prefix "$work/my \"tools\" \\x"
status=0
out=$(sh "$unpacked/install.sh" --bogus 2>&1) || status=$?
check "an unknown argument exits 2 with the usage" \
  bash -c '[ "$1" -eq 2 ] && grep -q "usage: sh install.sh" <<<"$2"' _ "$status" "$out"
status=0
out=$(sh "$unpacked/install.sh" --prefix 2>&1) || status=$?
check "--prefix without a folder exits 2" test "$status" -eq 2
finish
