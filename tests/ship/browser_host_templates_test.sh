#!/usr/bin/env bash
# The extension IDs the browser host's manifests allow (cmake/browser-host-templates.cmake): a
# build without store IDs writes the source templates unchanged (the development IDs); one with
# them adds the Chrome Web Store's and Edge Add-ons' IDs to allowed_origins and the Firefox zip's
# add-on ID to allowed_extensions, each once; an ID of the wrong form stops the configuration;
# and the Linux install (cmake/install-browser-host.cmake) writes the manifests from the build's
# templates.
# Usage: browser_host_templates_test.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
SOURCE=$1
require_tools cmake node

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
script=$SOURCE/cmake/browser-host-templates.cmake
dev_origin=chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/
store_a=abcdefghijklmnopabcdefghijklmnop
store_b=ponmlkjihgfedcbaponmlkjihgfedcba
guid='{7d3c0b8e-54a1-4f6e-9c2d-1b8a6e0f3d52}'

# templates DIR -D...: writes the build's templates into DIR.
templates() {
  local dir=$1
  shift
  cmake "$@" -DOUT_DIR="$dir" -P "$script"
}
# allowed FILE KEY: the list under KEY, one entry a line; the file must be JSON once the host's
# path is in.
allowed() {
  sed 's|@VANTREL_HOST_PATH@|/usr/bin/vantrel-browser-host|' "$1" |
    node -e 'const m = JSON.parse(require("fs").readFileSync(0, "utf8"));
             console.log(m[process.argv[1]].join("\n"))' "$2"
}

templates "$work/default"
for kind in chromium firefox; do
  check "without store IDs: $kind.json.in is the source's" \
    cmp -s "$SOURCE/packaging/browser-host/$kind.json.in" "$work/default/$kind.json.in"
done

# name | the -D settings | allowed_origins | allowed_extensions (lists joined by spaces)
cases=(
  "one store ID|-DVANTREL_EXTENSION_IDS=$store_a|$dev_origin chrome-extension://$store_a/|vantrel@vantrel.dev"
  "two, with a comma and blanks|-DVANTREL_EXTENSION_IDS=$store_a, $store_b|$dev_origin chrome-extension://$store_a/ chrome-extension://$store_b/|vantrel@vantrel.dev"
  "two, as a CMake list, the development ID among them|-DVANTREL_EXTENSION_IDS=$store_b;oeiacmdamoaggklonnndhoinkaioegan;$store_b|$dev_origin chrome-extension://$store_b/|vantrel@vantrel.dev"
  "a Firefox GUID|-DVANTREL_FIREFOX_EXTENSION_ID=$guid|$dev_origin|vantrel@vantrel.dev $guid"
  "the development Firefox ID|-DVANTREL_FIREFOX_EXTENSION_ID=vantrel@vantrel.dev|$dev_origin|vantrel@vantrel.dev"
  "another Firefox name|-DVANTREL_FIREFOX_EXTENSION_ID=vantrel-release@example.org|$dev_origin|vantrel@vantrel.dev vantrel-release@example.org"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name setting origins extensions <<<"$row"
  dir=$work/case$((n += 1))
  templates "$dir" "$setting"
  check_eq "$name: allowed_origins" "$origins" "$(allowed "$dir/chromium.json.in" allowed_origins | xargs)"
  check_eq "$name: allowed_extensions" "$extensions" \
    "$(allowed "$dir/firefox.json.in" allowed_extensions | xargs)"
  check "$name: the host's path is left to the installer" \
    grep -q '"path": "@VANTREL_HOST_PATH@"' "$dir/chromium.json.in" "$dir/firefox.json.in"
done

# The setting a wrong value is given to | the value
refused=(
  "VANTREL_EXTENSION_IDS|abc"
  "VANTREL_EXTENSION_IDS|abcdefghijklmnopabcdefghijklmnopa"
  "VANTREL_EXTENSION_IDS|ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP"
  "VANTREL_EXTENSION_IDS|$store_a,qbcdefghijklmnopabcdefghijklmnop"
  "VANTREL_EXTENSION_IDS|chrome-extension://$store_a/"
  "VANTREL_FIREFOX_EXTENSION_ID|vantrel"
  "VANTREL_FIREFOX_EXTENSION_ID|{7d3c0b8e-54a1-4f6e-9c2d}"
  'VANTREL_FIREFOX_EXTENSION_ID|a"b@example.org'
)
for row in "${refused[@]}"; do
  setting=${row%%|*} value=${row#*|}
  rm -rf "$work/refused"
  templates "$work/refused" "-D$setting=$value" >/dev/null 2>"$work/err"
  check "$setting=$value: refused" test $? -ne 0
  check "$setting=$value: the message names the setting" grep -q "$setting" "$work/err"
  check "$setting=$value: nothing written" test ! -e "$work/refused"
done

# The Linux install writes what the build's templates allow, with the installed host's path.
templates "$work/store" "-DVANTREL_EXTENSION_IDS=$store_a" "-DVANTREL_FIREFOX_EXTENSION_ID=$guid"
DESTDIR=$work/stage cmake -DVANTREL_SOURCE_DIR="$SOURCE" -DVANTREL_TEMPLATE_DIR="$work/store" \
  -DVANTREL_MANIFEST_DIR="$work/manifests" -DVANTREL_INSTALL_BINDIR=bin -DCMAKE_INSTALL_PREFIX=/usr \
  -P "$SOURCE/cmake/install-browser-host.cmake" >/dev/null
check_eq "installed for Chrome: allowed_origins" "$dev_origin chrome-extension://$store_a/" \
  "$(allowed "$work/stage/etc/opt/chrome/native-messaging-hosts/dev.vantrel.host.json" allowed_origins | xargs)"
check_eq "installed for Firefox: allowed_extensions" "vantrel@vantrel.dev $guid" \
  "$(allowed "$work/stage/usr/lib/mozilla/native-messaging-hosts/dev.vantrel.host.json" allowed_extensions | xargs)"
check_eq "installed for Chrome: the host's path" "/usr/bin/vantrel-browser-host" \
  "$(node -p 'require(process.argv[1]).path' "$work/stage/etc/opt/chrome/native-messaging-hosts/dev.vantrel.host.json")"
finish
