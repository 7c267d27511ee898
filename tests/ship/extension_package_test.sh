#!/usr/bin/env bash
# The extension's zips from scripts/package-extension (what `make package-extension` runs): named
# after the project's version, which the manifest carries; manifest.json at the root of each;
# every file that the manifest and the options page name inside them; the same archives from the
# same sources. The development zip is the folder as it is; the store zips hold no `key` (the
# Chrome Web Store and Edge Add-ons refuse one), the Firefox zip none of Chromium's keys and the
# add-on ID it was given, and Mozilla's addons-linter finds nothing in it. Each zip carries
# vantrel's LICENSE and the notices file; a stray file beside the extension (an editor's backup,
# .vscode/, node_modules/) stops the packaging before any zip is written.
# Usage: extension_package_test.sh SOURCE_DIR BUILD_DIR NODE_MODULES
source "$(dirname "$0")/lib.sh"
SOURCE=$1 BUILD=$2 NODE_MODULES=$3
require_tools cmake node python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
out=$work/out
firefox_id='{7d3c0b8e-54a1-4f6e-9c2d-1b8a6e0f3d52}'
zips=$("$SOURCE/scripts/package-extension" --firefox-id "$firefox_id" "$work/out")
names=("vantrel-extension-$version.zip" "vantrel-store-chromium-$version.zip"
  "vantrel-store-firefox-$version.zip")
check_eq "the zips' names" "$(printf "$out/%s\n" "${names[@]}")" "$zips"

# A manifest as JSON, reduced to what the zips may differ in: the rest must be the source's.
manifest_facts() {
  node -e '
    const m = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const gecko = (m.browser_specific_settings || {}).gecko || {};
    console.log([`key=${"key" in m}`, `gecko=${gecko.id || "-"}`,
      `data=${JSON.stringify(gecko.data_collection_permissions || null)}`,
      `worker=${m.background.service_worker || "-"}`, `chrome=${m.minimum_chrome_version || "-"}`,
      `permissions=${m.permissions.join(",")}`].join(" "));
    for (const k of ["key", "browser_specific_settings", "minimum_chrome_version", "permissions"])
      delete m[k];
    delete m.background.service_worker;
    process.stdout.write(JSON.stringify(m) + "\n");
  ' "$1"
}
source_rest=$(manifest_facts "$SOURCE/browser-extension/manifest.json" | tail -n 1)
permissions=nativeMessaging,contextMenus,notifications,storage,activeTab
data='{"required":["none"]}'
# zip | what its manifest keeps and changes
cases=(
  "${names[0]}|key=true gecko=vantrel@vantrel.dev data=$data worker=background.js chrome=121 permissions=$permissions,declarativeContent"
  "${names[1]}|key=false gecko=- data=null worker=background.js chrome=121 permissions=$permissions,declarativeContent"
  "${names[2]}|key=false gecko=$firefox_id data=$data worker=- chrome=- permissions=$permissions"
)
for row in "${cases[@]}"; do
  name=${row%%|*}
  zip=$out/$name
  dir=$work/unpacked/$name
  mkdir -p "$dir"
  (cd "$dir" && cmake -E tar xf "$zip")
  check "$name: manifest.json at the root" test -f "$dir/manifest.json"
  facts=$(manifest_facts "$dir/manifest.json")
  check_eq "$name: the manifest's version" "$version" \
    "$(node -p 'require(process.argv[1]).version' "$dir/manifest.json")"
  check_eq "$name: what the manifest keeps and changes" "${row#*|}" "$(head -n 1 <<<"$facts")"
  check_eq "$name: the rest of the manifest is the source's" "$source_rest" \
    "$(tail -n 1 <<<"$facts")"
  # The files the manifest names (background, options page, icons) and the scripts the options
  # page loads.
  named=$(node -e '
    const fs = require("fs");
    const dir = process.argv[1];
    const m = JSON.parse(fs.readFileSync(`${dir}/manifest.json`, "utf8"));
    const files = [...m.background.scripts, m.options_ui.page, ...Object.values(m.icons),
      ...Object.values(m.action.default_icon)];
    if (m.background.service_worker) files.push(m.background.service_worker);
    const page = fs.readFileSync(`${dir}/${m.options_ui.page}`, "utf8");
    for (const [, src] of page.matchAll(/<script src="([^"]+)"/g)) files.push(src);
    console.log([...new Set(files)].join("\n"));
  ' "$dir")
  check "$name: the manifest names files" test -n "$named"
  while IFS= read -r file; do
    check "$name holds $file" test -f "$dir/$file"
  done <<<"$named"
  check_eq "$name holds the extension's files, the licence and the notices" \
    "$( (cd "$SOURCE/browser-extension" && find . -type f && echo ./LICENSE &&
      echo ./THIRD-PARTY-NOTICES.txt) | LC_ALL=C sort)" \
    "$(cd "$dir" && find . -type f | LC_ALL=C sort)"
  check "$name: LICENSE is vantrel's" cmp -s "$SOURCE/LICENSE" "$dir/LICENSE"
  check "$name: the notices say it carries no other software" \
    grep -q '^This package contains no third-party software' "$dir/THIRD-PARTY-NOTICES.txt"
done
check "the development zip's manifest is the source's, byte for byte" \
  cmp -s "$SOURCE/browser-extension/manifest.json" "$work/unpacked/${names[0]}/manifest.json"

# Without --firefox-id the Firefox zip keeps the manifest's add-on ID (checked above for the
# development zip): the one the host's manifests allow by default.
"$SOURCE/scripts/package-extension" "$work/again" >/dev/null
check_eq "without --firefox-id: the manifest's add-on ID" "vantrel@vantrel.dev" \
  "$(python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("manifest.json"))' \
       "$work/again/${names[2]}" |
     node -p 'JSON.parse(require("fs").readFileSync(0, "utf8")).browser_specific_settings.gecko.id')"
"$SOURCE/scripts/package-extension" --firefox-id "$firefox_id" "$work/again" >/dev/null
for name in "${names[@]}"; do
  check "the same sources give the same $name" cmp -s "$out/$name" "$work/again/$name"
done

# A stray file or folder in a copy of the sources: the packaging fails, names it, and writes no
# zip.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/packaging"
cp "$SOURCE/scripts/package-extension" "$SOURCE/scripts/third-party-notices" "$tree/scripts/"
cp -R "$SOURCE/packaging/third-party" "$tree/packaging/"
cp "$SOURCE/LICENSE" "$tree/"
# stray path (a folder when it ends in /) | the name the error gives
strays=(
  "options.js~|options.js~"
  ".vscode/settings.json|.vscode"
  "node_modules/pkg/index.js|node_modules"
  "icons/vantrel-64.png|icons/vantrel-64.png"
  ".DS_Store|.DS_Store"
)
for row in "${strays[@]}"; do
  stray=${row%|*}
  rm -rf "$tree/browser-extension" "$work/stray-out"
  cp -R "$SOURCE/browser-extension" "$tree/browser-extension"
  mkdir -p "$(dirname "$tree/browser-extension/$stray")"
  echo stray >"$tree/browser-extension/$stray"
  status=0
  err=$("$tree/scripts/package-extension" "$work/stray-out" 2>&1 >/dev/null) || status=$?
  check "with $stray: packaging fails" test "$status" -ne 0
  check "with $stray: the error names it" grep -qF "${row#*|}" <<<"$err"
  check_eq "with $stray: no zip" "" "$(ls "$work/stray-out" 2>/dev/null)"
done
rm -rf "$tree/browser-extension"
cp -R "$SOURCE/browser-extension" "$tree/browser-extension"
rm "$tree/browser-extension/options.js"
check "with a file of the extension missing: packaging fails" \
  bash -c '! "$0" "$1" 2>/dev/null' "$tree/scripts/package-extension" "$work/missing-out"

# addons.mozilla.org signs what its linter passes: no errors, no warnings, no notices.
lint=$(node "$NODE_MODULES/addons-linter/bin/addons-linter" --output json \
  "$out/${names[2]}" 2>"$work/lint.err") || cat "$work/lint.err" >&2
check_eq "addons-linter: nothing to report on the Firefox zip" "0 errors, 0 warnings, 0 notices" \
  "$(node -e '
    const r = JSON.parse(require("fs").readFileSync(0, "utf8"));
    for (const m of [...r.errors, ...r.warnings, ...r.notices]) console.error(`${m.code}: ${m.message}`);
    const { errors, warnings, notices } = r.summary;
    console.log(`${errors} errors, ${warnings} warnings, ${notices} notices`);
  ' <<<"$lint")"
finish
