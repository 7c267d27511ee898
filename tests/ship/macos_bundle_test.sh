#!/usr/bin/env bash
# The macOS link handler's Info.plist, which no Linux build reads: it is a well-formed property
# list for an AppleScript applet, declares the "vantrel" URL scheme and carries the project's
# version.
# Usage: macos_bundle_test.sh SOURCE_DIR BUILD_DIR
source "$(dirname "$0")/lib.sh"
SOURCE=$1
BUILD=$2
require_tools xmllint

plist=$SOURCE/packaging/macos/Info.plist
check "Info.plist is well-formed XML" xmllint --noout "$plist"
# value KEY: the element that follows <key>KEY</key> in the top-level dict, as text.
value() {
  xmllint --xpath "string(/plist/dict/key[.='$1']/following-sibling::*[1])" "$plist"
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
rows=(
  "CFBundleExecutable|applet"
  "CFBundleSignature|aplt"
  "CFBundlePackageType|APPL"
  "CFBundleShortVersionString|$version"
  "CFBundleVersion|$version"
)
for row in "${rows[@]}"; do
  check_eq "Info.plist ${row%%|*}" "${row#*|}" "$(value "${row%%|*}")"
done
url_types="/plist/dict/key[.='CFBundleURLTypes']/following-sibling::array[1]/dict"
schemes="$url_types/key[.='CFBundleURLSchemes']/following-sibling::array[1]/string"
check_eq "Info.plist declares the vantrel scheme" vantrel \
  "$(xmllint --xpath "string($schemes)" "$plist")"
finish
