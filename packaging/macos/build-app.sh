#!/bin/sh
# Builds Vantrel.app, the handler of "vantrel:" links on macOS, and registers it.
# Usage: packaging/macos/build-app.sh [FOLDER]   (default: ~/Applications)
# Needs the Xcode command line tools' osacompile and codesign (both ship with macOS).
set -eu
unset CDPATH
here=$(cd -- "$(dirname -- "$0")" && pwd)
folder=${1:-"$HOME/Applications"}
app="$folder/Vantrel.app"

mkdir -p "$folder"
rm -rf "$app"
# An AppleScript applet: its "open location" handler receives the link.
osacompile -o "$app" "$here/Vantrel.applescript"
# Our Info.plist in place of the applet's: the same executable and icon, plus the URL type.
cp "$here/Info.plist" "$app/Contents/Info.plist"
plutil -lint "$app/Contents/Info.plist"
# The source it was built from, which names the vantrel it starts first: uninstall.sh removes
# the applet only when this is its own prefix's.
cp "$here/Vantrel.applescript" "$app/Contents/Resources/Vantrel.applescript"
# The bundle changed after osacompile signed it: sign it again, ad hoc.
codesign --force --sign - "$app"
# Tell Launch Services about the bundle now rather than at the next login (lsregister is part
# of every macOS; without it, as in the tests on Linux, the applet is registered at next login).
lsregister=/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister
[ ! -x "$lsregister" ] || "$lsregister" -f "$app"
echo "built and registered: $app"
