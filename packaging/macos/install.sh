#!/bin/sh
# Installs vantrel from this package on macOS.
# Usage: sh install.sh [--prefix DIR]      (or PREFIX=DIR sh install.sh; default /usr/local)
#
# Under the prefix: the command and the browser extension's host in bin/, the manual page, the
# bash, zsh and fish completions, the sources of the "vantrel:" link handler in
# share/vantrel/link-handler/ and the host's native-messaging manifests in
# share/vantrel/browser-host/. For the user who runs it (the one who ran sudo, under sudo):
# the manifests in the folders where Chrome, Chromium, Edge, Brave and Firefox look for them,
# and the link handler, Vantrel.app in ~/Applications, built with osacompile where it exists.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
prefix=${PREFIX:-/usr/local}

usage() {
  echo "usage: sh install.sh [--prefix DIR]   (default /usr/local; PREFIX=DIR works too)" >&2
  exit "$1"
}
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || usage 2; prefix=$2; shift 2 ;;
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    -h | --help) usage 0 ;;
    *) echo "install.sh: unknown argument: $1" >&2; usage 2 ;;
  esac
done
[ -n "$prefix" ] || usage 2
case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac

# install_file MODE SOURCE DEST: copies one file of the package, making its folder.
install_file() {
  mkdir -p "$(dirname "$3")"
  rm -f "$3"
  cp "$here/$2" "$3"
  chmod "$1" "$3"
  # A browser marks downloaded files as quarantined; macOS would refuse to start the command.
  if command -v xattr >/dev/null 2>&1; then xattr -d com.apple.quarantine "$3" 2>/dev/null || :; fi
  echo "installed $3"
}

# as_user COMMAND...: runs a per-user step as the user who ran sudo, or as ourselves.
as_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    sudo -H -u "$SUDO_USER" "$@"
  else
    "$@"
  fi
}

# Programs: each executable of the package's bin/ goes to PREFIX/bin.
for program in vantrel vantrel-browser-host; do
  install_file 755 "bin/$program" "$prefix/bin/$program"
done

install_file 644 share/man/man1/vantrel.1 "$prefix/share/man/man1/vantrel.1"
install_file 644 share/man/ja/man1/vantrel.1 "$prefix/share/man/ja/man1/vantrel.1"
install_file 644 completions/vantrel.bash "$prefix/share/bash-completion/completions/vantrel"
install_file 644 completions/_vantrel "$prefix/share/zsh/site-functions/_vantrel"
install_file 644 completions/vantrel.fish "$prefix/share/fish/vendor_completions.d/vantrel.fish"

# The link handler's sources, its applet told where this vantrel is: first among the places it
# tries. The path becomes an AppleScript string, so backslashes and quotes are escaped.
handler=$prefix/share/vantrel/link-handler
install_file 644 link-handler/Info.plist "$handler/Info.plist"
install_file 755 link-handler/build-app.sh "$handler/build-app.sh"
install_file 644 link-handler/Vantrel.applescript "$handler/Vantrel.applescript"
VANTREL_PATH="$prefix/bin/vantrel" awk '
  /^property vantrelCandidates : \{/ {
    path = ENVIRON["VANTREL_PATH"]; text = ""
    for (i = 1; i <= length(path); i++) {
      c = substr(path, i, 1)
      text = text ((c == "\\" || c == "\"") ? "\\" : "") c
    }
    $0 = "property vantrelCandidates : {\"" text "\", " substr($0, index($0, "{") + 1)
  }
  { print }' "$here/link-handler/Vantrel.applescript" >"$handler/Vantrel.applescript"

# The host's manifests, naming this prefix's host; the path becomes a JSON string, so
# backslashes and quotes are escaped.
hosts=$prefix/share/vantrel/browser-host
mkdir -p "$hosts"
for kind in chromium firefox; do
  VANTREL_PATH="$prefix/bin/vantrel-browser-host" awk '
    {
      path = ENVIRON["VANTREL_PATH"]; text = ""
      for (i = 1; i <= length(path); i++) {
        c = substr(path, i, 1)
        text = text ((c == "\\" || c == "\"") ? "\\" : "") c
      }
      at = index($0, "@VANTREL_HOST_PATH@")
      if (at) $0 = substr($0, 1, at - 1) text substr($0, at + length("@VANTREL_HOST_PATH@"))
      print
    }' "$here/browser-host/$kind.json.in" >"$hosts/dev.vantrel.host.$kind.json"
  chmod 644 "$hosts/dev.vantrel.host.$kind.json"
  echo "installed $hosts/dev.vantrel.host.$kind.json"
done

# Per-user steps.
# The manifests where each browser looks (Firefox's is the one naming the add-on).
as_user sh -c '
  for browser in "Google/Chrome" Chromium "Microsoft Edge" "BraveSoftware/Brave-Browser" Mozilla; do
    kind=chromium
    [ "$browser" = Mozilla ] && kind=firefox
    dir="$HOME/Library/Application Support/$browser/NativeMessagingHosts"
    mkdir -p "$dir"
    cp "$1/dev.vantrel.host.$kind.json" "$dir/dev.vantrel.host.json"
    echo "installed $dir/dev.vantrel.host.json"
  done' sh "$hosts"
if command -v osacompile >/dev/null 2>&1; then
  as_user sh "$handler/build-app.sh"
else
  echo "install.sh: osacompile not found (it comes with macOS): the vantrel: link handler was not built."
  echo "  Build it later with: sh \"$handler/build-app.sh\""
fi
echo "vantrel is installed under $prefix."
