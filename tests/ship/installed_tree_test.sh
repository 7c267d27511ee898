#!/usr/bin/env bash
# The installed tree: `cmake --install` into a temporary DESTDIR under several prefixes puts
# every file where it belongs and nothing elsewhere; the browser host's manifests name the
# installed host; the manual pages, English and Japanese, render without warnings and within 80
# columns through man-db and through mandoc (macOS's formatter); the shells
# accept the completions and complete what the binary's help lists; the desktop entry validates.
# Usage: installed_tree_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
BUILD=$1
require_tools cmake man mandoc python3 bash zsh fish desktop-file-validate node

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files of an install under a prefix, relative to it; only the zsh folder depends on the
# prefix (Debian's zsh reads vendor-completions under /usr, every other zsh site-functions).
# The Chromium-family browsers' manifests lie under /etc whatever the prefix.
chromium_manifests=(
  ./etc/opt/chrome/native-messaging-hosts/dev.vantrel.host.json
  ./etc/chromium/native-messaging-hosts/dev.vantrel.host.json
  ./etc/opt/edge/native-messaging-hosts/dev.vantrel.host.json
  ./etc/brave/native-messaging-hosts/dev.vantrel.host.json
)
# Nemo's actions and Dolphin's service menu under the prefix's share (GNOME Files reads scripts
# per user only).
file_manager_entries=(
  share/nemo/actions/vantrel-copy-web.nemo_action share/nemo/actions/vantrel-open-web.nemo_action
  share/nemo/actions/vantrel-copy-web-folder.nemo_action
  share/nemo/actions/vantrel-open-web-folder.nemo_action
  share/kio/servicemenus/vantrel-drive-link.desktop
)
extension_version=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
  "$(dirname "$0")/../../browser-extension/manifest.json")
expected_files() {
  printf '%s\n' bin/vantrel bin/vantrel-browser-host bin/vantrel-link \
    share/applications/vantrel.desktop \
    share/man/ja/man1/vantrel.1 \
    share/bash-completion/completions/vantrel share/fish/vendor_completions.d/vantrel.fish \
    share/man/man1/vantrel.1 "share/zsh/$1/_vantrel" share/vantrel/bookmarklet.html \
    "share/vantrel/vantrel-extension-$extension_version.zip" \
    lib/mozilla/native-messaging-hosts/dev.vantrel.host.json "${chromium_manifests[@]}" \
    "${file_manager_entries[@]}" | sort
}

# manifest_fields FILE: the manifest parsed as JSON, each member on a line as name=JSON value.
manifest_fields() {
  node -e 'const m = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
           for (const [k, v] of Object.entries(m)) console.log(k + "=" + JSON.stringify(v));' "$1"
}

prefixes=(
  "/usr/local site-functions"
  "/usr vendor-completions"
  "/opt/vantrel site-functions"
)
for row in "${prefixes[@]}"; do
  read -r prefix zsh_dir <<<"$row"
  stage=$work/stage${prefix//\//_}
  if ! stage_install "$BUILD" "$prefix" "$stage"; then
    check "install under $prefix" false
    continue
  fi
  # Every file lies under DESTDIR + prefix, and these are all of them.
  check_eq "files installed under $prefix" "$(expected_files "$zsh_dir")" \
    "$(cd "$stage" && find . -type f -o -type l | sed "s|^\./${prefix#/}/||" | sort)"
  check "$prefix/bin/vantrel is executable" test -x "$stage$prefix/bin/vantrel"
  check "$prefix/bin/vantrel-browser-host is executable" \
    test -x "$stage$prefix/bin/vantrel-browser-host"
  check "$prefix/bin/vantrel-link is executable" test -x "$stage$prefix/bin/vantrel-link"
  # The entries start the installed vantrel-link; a system's service menu need not be
  # executable, and is not.
  check_eq "the file managers' entries under $prefix start $prefix/bin/vantrel-link" \
    "$(printf '"%s/bin/vantrel-link"\n' "$prefix" | sed 'p;p;p;p;p')" \
    "$(cd "$stage$prefix" && sed -n 's/^Exec=\("[^"]*"\).*/\1/p' "${file_manager_entries[@]}")"
  check_eq "the service menu under $prefix is not executable" 644 \
    "$(stat -c %a "$stage$prefix/share/kio/servicemenus/vantrel-drive-link.desktop")"

  # The manifests name the installed host by its path without DESTDIR.
  chromium=$(printf '%s\n' 'name="dev.vantrel.host"' \
    'description="vantrel: Google Drive のローカルフォルダを開く"' \
    "path=\"$prefix/bin/vantrel-browser-host\"" 'type="stdio"' \
    'allowed_origins=["chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/"]')
  for manifest in "${chromium_manifests[@]}"; do
    check_eq "$manifest under $prefix" "$chromium" "$(manifest_fields "$stage/$manifest")"
  done
  firefox=${chromium/allowed_origins=*/'allowed_extensions=["vantrel@vantrel.dev"]'}
  check_eq "Firefox's manifest under $prefix" "$firefox" \
    "$(manifest_fields "$stage$prefix/lib/mozilla/native-messaging-hosts/dev.vantrel.host.json")"
done

root=$work/stage_usr_local/usr/local
vantrel=$root/bin/vantrel
options=$(help_options "$vantrel")
check "the installed binary prints its help" test -n "$options"

# --- The browser host -----------------------------------------------------------------------
# One framed request (a 32-bit length, little-endian here, then JSON) gets one framed answer.
answer=$(printf '\x0c\x00\x00\x00{"url": "x"}' | "$root/bin/vantrel-browser-host" \
  chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/ | tail -c +5)
check_eq "the installed host answers a request" \
  '{"ok": false, "code": "S1", "message": "このタブは Google Drive / Docs の URL ではありません。"}' \
  "$answer"

# --- The manual pages -----------------------------------------------------------------------
# The English page and the Japanese one, each with the heading of its exit statuses. man reads
# the language from the folder (man/ja) and then breaks lines between Japanese characters;
# mandoc breaks only at blanks. A line break inside Japanese text in the source shows as a
# blank: only after 「、」 and 「。」 is one wanted (mandoc's only places to break), never
# between two characters, after 「（」 or 「「」, or before a closing mark.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
cjk='\x{3041}-\x{30ff}\x{4e00}-\x{9fff}'
stray_blank="[$cjk] [$cjk]|[\x{ff08}\x{300c}] |\S [\x{3001}\x{3002}\x{ff09}\x{300d}]"
# too_wide: the lines of standard input wider than 80 columns, each with its width; East Asian
# wide and fullwidth characters take two columns. Overstrikes (mandoc's bold) count once.
too_wide() {
  python3 -c '
import re, sys, unicodedata
for line in sys.stdin.read().splitlines():
    line = re.sub(".\b", "", line)
    width = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)
    if width > 80:
        print(width, line)'
}
man_pages=(
  "man1/vantrel.1|EXIT STATUS"
  "ja/man1/vantrel.1|終了ステータス"
)
for row in "${man_pages[@]}"; do
  IFS='|' read -r name exit_heading <<<"$row"
  page=$root/share/man/$name
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err")
  check "man -l renders $name" test $? -eq 0
  check_eq "man -l gives no warnings for $name" "" "$(cat "$work/man.err")"
  check "$name names the version $version" grep -q "vantrel $version" <<<"$rendered"
  while read -r option; do
    check "$name describes $option" grep -qe "$option" <<<"$rendered"
  done <<<"$options"
  for code in S{1..14}; do
    check "$name explains $code" grep -qE "^ +$code( |\$)" <<<"$rendered"
  done
  for term in "vantrel://open?url=" VANTREL_QUIET "$exit_heading"; do
    check "$name covers $term" grep -qF "$term" <<<"$rendered"
  done
  check_eq "$name: no blank inside Japanese text" "" \
    "$(LC_ALL=C.UTF-8 grep -P "$stray_blank" <<<"$rendered")"
  check_eq "man -l: no line of $name is wider than 80 columns" "" "$(too_wide <<<"$rendered")"

  mandoc_rendered=$(mandoc -T utf8 -O width=80 -W warning "$page" 2>"$work/mandoc.err" |
    sed 's/.\x08//g')
  check_eq "mandoc gives no warnings for $name" "" "$(cat "$work/mandoc.err")"
  check "mandoc: $name explains S14" grep -qE "^ +S14( |\$)" <<<"$mandoc_rendered"
  check_eq "mandoc: no blank inside Japanese text of $name" "" \
    "$(LC_ALL=C.UTF-8 grep -P "$stray_blank" <<<"$mandoc_rendered")"
  check_eq "mandoc: no line of $name is wider than 80 columns" "" \
    "$(too_wide <<<"$mandoc_rendered")"
done

# --- Completions --------------------------------------------------------------------------
completions=(
  "bash $root/share/bash-completion/completions/vantrel"
  "zsh $root/share/zsh/site-functions/_vantrel"
  "fish $root/share/fish/vendor_completions.d/vantrel.fish"
)
for row in "${completions[@]}"; do
  read -r shell file <<<"$row"
  check "$shell -n accepts $file" "$shell" -n "$file"
done

# bash: COMP_WORDS as bash hands them over (with "=" a word break, "--open=" comes in pieces).
bash_complete() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vantrel
           ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/share/bash-completion/completions/vantrel" "$@" | sort | tr '\n' ' '
}
check_eq "bash completes the options of --help" "$(tr '\n' ' ' <<<"$options")" \
  "$(bash_complete vantrel -- | tr ' ' '\n' | grep -- '^--' | tr '\n' ' ')"
bash_cases=(
  "vantrel --open ''|both files none terminal "
  "vantrel --open t|terminal "
  "vantrel --open = ''|both files none terminal "
  "vantrel --open =|both files none terminal "
  "vantrel --open = n|none "
  "vantrel --open=b|--open=both "
  "vantrel --print-only --open ''|both files none terminal "
  "vantrel --pr|--print-only "
  "vantrel --no-|--no-fallback-parent --no-notify --no-promo "
  "vantrel https://drive.google.com/|"
)
for row in "${bash_cases[@]}"; do
  eval "words=(${row%%|*})"
  check_eq "bash: ${row%%|*}" "${row#*|}" "$(bash_complete "${words[@]}")"
done

# fish: `complete -C` asks fish what it would offer for a command line.
fish_complete() {
  fish -c 'source $argv[1]; complete -C $argv[2]' \
    "$root/share/fish/vendor_completions.d/vantrel.fish" "$1" | cut -f1 | sort | tr '\n' ' '
}
check_eq "fish completes the options of --help" "$(tr '\n' ' ' <<<"$options")" \
  "$(fish_complete 'vantrel --' | tr ' ' '\n' | grep -- '^--' | tr '\n' ' ')"
check_eq "fish completes the values of --open" "both files none terminal " \
  "$(fish_complete 'vantrel --open ')"
check_eq "fish completes --open=" "--open=terminal " "$(fish_complete 'vantrel --open=t')"

# zsh: the function loads through compinit from the installed folder and offers the values.
zsh_out=$(HOME=$work zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D
  whence -w _vantrel; print -r -- ${_comps[vantrel]}' _ "$root/share/zsh/site-functions" 2>&1)
check_eq "zsh: compinit binds _vantrel to vantrel" $'_vantrel: function\n_vantrel' "$zsh_out"

# --- Desktop entry --------------------------------------------------------------------------
check "desktop-file-validate accepts the entry" \
  desktop-file-validate "$root/share/applications/vantrel.desktop"
# A link starts the link's entry, which shows a failure without a terminal; "--" keeps whatever
# the link holds from being read as an option.
check_eq "the desktop entry starts vantrel-link with the link after --" "vantrel-link -- %u" \
  "$(sed -n 's/^Exec=//p' "$root/share/applications/vantrel.desktop")"

finish
