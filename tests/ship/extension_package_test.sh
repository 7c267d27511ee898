#!/usr/bin/env bash
# The extension's zip from scripts/package-extension (what `make package-extension` runs): named
# after the project's version, which the manifest carries; manifest.json at its root; every
# file that the manifest and the options page name inside it; the same archive from the same
# sources.
# Usage: extension_package_test.sh SOURCE_DIR BUILD_DIR
source "$(dirname "$0")/lib.sh"
SOURCE=$1 BUILD=$2
require_tools cmake node

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
zip=$("$SOURCE/scripts/package-extension" "$work/out")
check_eq "the zip's name" "$work/out/vantrel-extension-$version.zip" "$zip"
check "the zip exists" test -f "$zip"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
check "manifest.json at the root" test -f "$work/unpacked/manifest.json"
check_eq "the manifest's version" "$version" \
  "$(node -p 'require(process.argv[1]).version' "$work/unpacked/manifest.json")"

# The files the manifest names (background, options page, icons) and the scripts the options
# page loads.
named=$(node -e '
  const fs = require("fs");
  const dir = process.argv[1];
  const m = JSON.parse(fs.readFileSync(`${dir}/manifest.json`, "utf8"));
  const files = [m.background.service_worker, ...m.background.scripts, m.options_ui.page,
    ...Object.values(m.icons), ...Object.values(m.action.default_icon)];
  const page = fs.readFileSync(`${dir}/${m.options_ui.page}`, "utf8");
  for (const [, src] of page.matchAll(/<script src="([^"]+)"/g)) files.push(src);
  console.log([...new Set(files)].join("\n"));
' "$work/unpacked")
check "the manifest names files" test -n "$named"
while IFS= read -r file; do
  check "the zip holds $file" test -f "$work/unpacked/$file"
done <<<"$named"
check_eq "the zip holds what the source folder holds" \
  "$(cd "$SOURCE/browser-extension" && find . -type f ! -name '.*' | LC_ALL=C sort)" \
  "$(cd "$work/unpacked" && find . -type f | LC_ALL=C sort)"

"$SOURCE/scripts/package-extension" "$work/again" >/dev/null
check "the same sources give the same zip" cmp -s "$zip" "$work/again/$(basename "$zip")"
finish
