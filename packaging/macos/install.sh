#!/bin/sh
# Installs vantrel from this package on macOS.
# Usage: sh install.sh [--prefix DIR]      (or PREFIX=DIR sh install.sh; default /usr/local)
#
# Under the prefix: the command, the browser extension's host and vantrel-link (what Finder's
# Quick Actions start) in bin/, the manual page, the bash, zsh and fish completions; in
# share/vantrel/ the browser extension as a zip and the bookmarklet's page (for the one click),
# the sources of the "vantrel:" link handler (link-handler/), the host's native-messaging
# manifests (browser-host/), the Quick Actions naming this prefix's vantrel-link (services/),
# uninstall.sh and installed.txt, the list of everything this script wrote, which uninstall.sh
# removes again.
# For the user who runs it (the one who ran sudo, under sudo): the manifests in the folders
# where Chrome, Chromium, Edge, Brave and Firefox look for them, the two Quick Actions in
# ~/Library/Services (Finder's 「Google ドライブのリンクをコピー」 and 「ブラウザで開く」 for
# the selected files and folders), and the link handler, Vantrel.app in ~/Applications, built
# with osacompile where it exists.
#
# Everything is checked before anything is written; a step that fails stops the install with a
# message and status 1. Folders are made 755 and files 644 (programs 755) whatever the umask,
# so that under sudo every user and browser can read what root installed.
set -eu
unset CDPATH
umask 022

fail() {
  echo "install.sh: $*" >&2
  exit 1
}
here=$(cd -- "$(dirname -- "$0")" && pwd -P) || fail "cannot find the package's folder"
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
case $prefix in /*) ;; *) prefix=$(pwd -P)/$prefix ;; esac
# The prefix and the user's home folder become parts of JSON and AppleScript strings and of
# lines in installed.txt: checked whole (a relative prefix with the folder it is taken from).
case $prefix in
  *[[:cntrl:]]*) fail "the prefix $prefix holds a control character (a line break, a tab): choose another folder" ;;
esac

# The package's files, each checked before anything is written.
extension_zip=
for file in "$here"/share/vantrel/vantrel-extension-*.zip; do extension_zip=${file#"$here"/}; done
quick_actions="vantrel-copy-web vantrel-open-web"
for file in bin/vantrel bin/vantrel-browser-host bin/vantrel-link \
  share/man/man1/vantrel.1 share/man/ja/man1/vantrel.1 \
  completions/vantrel.bash completions/_vantrel completions/vantrel.fish \
  link-handler/Info.plist link-handler/build-app.sh link-handler/Vantrel.applescript \
  browser-host/chromium.json.in browser-host/firefox.json.in share/vantrel/bookmarklet.html \
  services/vantrel-copy-web.workflow/Contents/Info.plist \
  services/vantrel-copy-web.workflow/Contents/document.wflow \
  services/vantrel-open-web.workflow/Contents/Info.plist \
  services/vantrel-open-web.workflow/Contents/document.wflow \
  "$extension_zip" uninstall.sh; do
  [ -n "$file" ] && [ -f "$here/$file" ] && [ -r "$here/$file" ] ||
    fail "the package is incomplete: ${file:-share/vantrel/vantrel-extension-*.zip} is missing in $here"
done

data=$prefix/share/vantrel
record=$data/installed.txt

# new_folders DIR: the folders that making DIR creates, deepest first, as record lines.
new_folders() {
  missing=$1
  while [ ! -d "$missing" ] && [ "$missing" != / ]; do
    printf '%s %s\n' "$2" "$missing"
    missing=$(dirname -- "$missing")
  done
}
# make_folder DIR: makes DIR and its missing parents 755, noting each in installed.txt.
make_folder() {
  lines=$(new_folders "$1" folder)
  mkdir -p -- "$1" || fail "cannot create the folder $1"
  [ -z "$lines" ] && return 0
  printf '%s\n' "$lines" | while IFS= read -r line; do
    chmod 755 "${line#folder }" || fail "cannot set the mode of ${line#folder }"
  done
  [ ! -f "$record" ] || printf '%s\n' "$lines" >>"$record" || fail "cannot write $record"
  made=$made$lines$newline
}
newline='
'
made=

# as_user COMMAND...: runs a per-user step as the user who ran sudo, or as ourselves.
as_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    sudo -H -u "$SUDO_USER" "$@"
  else
    "$@"
  fi
}
# The home folder of the user the per-user steps are for, checked before anything is written.
user_home=$(as_user sh -c 'printf "%s/" "${HOME:-}"') || fail "cannot find the user's home folder"
case ${user_home%/} in
  *[[:cntrl:]]*) fail "the home folder holds a control character (a line break, a tab): the browsers' manifests cannot be recorded" ;;
esac

# installed.txt first: every later step is noted in it as it happens. What an earlier install
# noted stays (a folder it made, a file of another version), for uninstall.sh to remove.
earlier=
[ ! -f "$record" ] || earlier=$(cat -- "$record") || fail "cannot read $record"
make_folder "$data"
{
  printf '%s' "$made"
  [ -z "$earlier" ] || printf '%s\n' "$earlier"
} >"$record.new" && mv -f "$record.new" "$record" && chmod 644 "$record" ||
  fail "cannot write $record"

# sha256 FILE: the file's SHA-256, read from standard input (shasum escapes some names).
sha256() { shasum -a 256 <"$1" | cut -d' ' -f1; }
# note_file FILE: notes an installed file with its checksum, which uninstall.sh compares.
note_file() {
  sum=$(sha256 "$1") && [ -n "$sum" ] || fail "cannot read back $1"
  echo "file $sum $1" >>"$record" || fail "cannot write $record"
}

# install_file MODE SOURCE DEST: copies one file of the package, making its folder.
install_file() {
  make_folder "$(dirname -- "$3")"
  rm -f -- "$3" && cp -- "$here/$2" "$3" && chmod "$1" "$3" || fail "cannot install $3"
  note_file "$3"
  # A browser marks downloaded files as quarantined; macOS would refuse to start the command.
  if command -v xattr >/dev/null 2>&1; then xattr -d com.apple.quarantine "$3" 2>/dev/null || :; fi
  echo "installed $3"
}
# write_file MODE DEST: writes standard input to a file, noted like the copies.
write_file() {
  make_folder "$(dirname -- "$2")"
  rm -f -- "$2" && cat >"$2" && chmod "$1" "$2" || fail "cannot write $2"
  note_file "$2"
  echo "installed $2"
}

for program in vantrel vantrel-browser-host vantrel-link; do
  install_file 755 "bin/$program" "$prefix/bin/$program"
done
install_file 644 share/man/man1/vantrel.1 "$prefix/share/man/man1/vantrel.1"
install_file 644 share/man/ja/man1/vantrel.1 "$prefix/share/man/ja/man1/vantrel.1"
install_file 644 completions/vantrel.bash "$prefix/share/bash-completion/completions/vantrel"
install_file 644 completions/_vantrel "$prefix/share/zsh/site-functions/_vantrel"
install_file 644 completions/vantrel.fish "$prefix/share/fish/vendor_completions.d/vantrel.fish"
install_file 644 "$extension_zip" "$prefix/$extension_zip"
install_file 644 share/vantrel/bookmarklet.html "$data/bookmarklet.html"
install_file 755 uninstall.sh "$data/uninstall.sh"

# The link handler's sources, its applet told where this vantrel is: first among the places it
# tries. The path becomes an AppleScript string, so backslashes and quotes are escaped.
handler=$data/link-handler
install_file 644 link-handler/Info.plist "$handler/Info.plist"
install_file 755 link-handler/build-app.sh "$handler/build-app.sh"
VANTREL_PATH="$prefix/bin/vantrel" awk '
  /^property vantrelCandidates : \{/ {
    path = ENVIRON["VANTREL_PATH"]; text = ""
    for (i = 1; i <= length(path); i++) {
      c = substr(path, i, 1)
      text = text ((c == "\\" || c == "\"") ? "\\" : "") c
    }
    $0 = "property vantrelCandidates : {\"" text "\", " substr($0, index($0, "{") + 1)
  }
  { print }' "$here/link-handler/Vantrel.applescript" |
  write_file 644 "$handler/Vantrel.applescript"

# The host's manifests, naming this prefix's host; the path becomes a JSON string, so
# backslashes and quotes are escaped.
hosts=$data/browser-host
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
    }' "$here/browser-host/$kind.json.in" | write_file 644 "$hosts/dev.vantrel.host.$kind.json"
done

# The Quick Actions, each running this prefix's vantrel-link with the selected items as
# arguments. The path becomes a word of the shell command that Automator runs with /bin/sh: in
# single quotes (a quote inside as '\''); that command is the text of a property list's
# <string>, so & < > are escaped for XML.
services=$data/services
for action in $quick_actions; do
  contents=$action.workflow/Contents
  install_file 644 "services/$contents/Info.plist" "$services/$contents/Info.plist"
  VANTREL_PATH="$prefix/bin/vantrel-link" awk -v q="'" '
    {
      path = ENVIRON["VANTREL_PATH"]; word = q
      for (i = 1; i <= length(path); i++) {
        c = substr(path, i, 1)
        word = word (c == q ? q "\\" q q : c)
      }
      word = word q; text = ""
      for (i = 1; i <= length(word); i++) {
        c = substr(word, i, 1)
        text = text (c == "&" ? "&amp;" : c == "<" ? "&lt;" : c == ">" ? "&gt;" : c)
      }
      at = index($0, "@VANTREL_LINK@")
      if (at) $0 = substr($0, 1, at - 1) text substr($0, at + length("@VANTREL_LINK@"))
      print
    }' "$here/services/$contents/document.wflow" | write_file 644 "$services/$contents/document.wflow"
done

# Per-user steps, as that user: the manifests where each browser looks (Firefox's is the one
# naming the add-on), the Quick Actions and the link handler's applet. Each thing made is
# printed as a line of installed.txt, the messages go to standard error; the first step that
# fails ends it.
user_lines=$(as_user sh -c '
  set -eu
  umask 022
  fail() { echo "install.sh: $*" >&2; exit 1; }
  hosts=$1 handler=$2 services=$3
  shift 3
  [ -n "${HOME:-}" ] && [ -d "$HOME" ] && [ -w "$HOME" ] ||
    fail "the home folder ${HOME:-} of $(id -un) is missing or not writable"
  folders() {
    missing=$1
    while [ ! -d "$missing" ] && [ "$missing" != / ]; do
      echo "user-folder $missing"
      missing=$(dirname -- "$missing")
    done
  }
  for browser in "Google/Chrome" Chromium "Microsoft Edge" "BraveSoftware/Brave-Browser" Mozilla; do
    kind=chromium
    [ "$browser" = Mozilla ] && kind=firefox
    dir="$HOME/Library/Application Support/$browser/NativeMessagingHosts"
    folders "$dir"
    mkdir -p -- "$dir" || fail "cannot create $dir"
    rm -f -- "$dir/dev.vantrel.host.json" &&
      cp -- "$hosts/dev.vantrel.host.$kind.json" "$dir/dev.vantrel.host.json" &&
      chmod 644 "$dir/dev.vantrel.host.json" || fail "cannot install $dir/dev.vantrel.host.json"
    echo "user-file $dir/dev.vantrel.host.json"
    echo "installed $dir/dev.vantrel.host.json" >&2
  done
  for action in "$@"; do
    dir="$HOME/Library/Services/$action.workflow/Contents"
    folders "$dir"
    mkdir -p -- "$dir" || fail "cannot create $dir"
    for file in Info.plist document.wflow; do
      rm -f -- "$dir/$file" && cp -- "$services/$action.workflow/Contents/$file" "$dir/$file" &&
        chmod 644 "$dir/$file" || fail "cannot install $dir/$file"
      echo "user-file $dir/$file"
      echo "installed $dir/$file" >&2
    done
  done
  # The services menu and Finder read the Quick Actions again without a new login.
  pbs=/System/Library/CoreServices/pbs
  [ ! -x "$pbs" ] || "$pbs" -update >/dev/null 2>&1 || :
  if command -v osacompile >/dev/null 2>&1; then
    folders "$HOME/Applications"
    echo "app $HOME/Applications/Vantrel.app"
    sh "$handler/build-app.sh" >&2 || fail "building the vantrel: link handler failed"
  else
    echo "install.sh: osacompile not found (it comes with macOS): the vantrel: link handler was not built." >&2
    echo "  Build it later with: sh \"$handler/build-app.sh\"" >&2
  fi' sh "$hosts" "$handler" "$services" $quick_actions) || status=$?
[ -z "$user_lines" ] || printf '%s\n' "$user_lines" >>"$record" || fail "cannot write $record"
[ "${status:-0}" -eq 0 ] || fail "the steps for the user failed (see above); sh \"$data/uninstall.sh\" removes what was installed"
echo "vantrel is installed under $prefix (to remove it: sh \"$data/uninstall.sh\")."
