#!/usr/bin/env bash
# The Linux file managers' entries for vantrel-link's verbs, as `cmake --install` leaves them in
# a user's home (prefix ~/…, with quotes, "$", "%", a backtick and a blank in it, so that the
# installed vantrel-link's path needs every kind of quoting), each run as its file manager runs
# it: GNOME Files' scripts started through GLib as GNOME Files starts them (names in the open
# folder, or whole paths, shell-quoted into one command line whose field codes GLib expands,
# and the selection's paths in NAUTILUS_SCRIPT_SELECTED_FILE_PATHS), and in the open folder;
# names with "%" that GLib would change or cannot start for; Nemo's actions with %F and %P
# replaced as Nemo replaces them and the line split as GLib splits it; Dolphin's service menu
# with the Desktop Entry format's expansion of %F (file_manager_argv.py). The selection is a Drive fixture whose items have
# hostile names (quotes, "%", "$", a backtick, a backslash, a leading "-", Japanese, a line
# break); the clipboard is the real xclip's on a virtual display (Xvfb), notify-send and
# xdg-open record what they are given. Checked: the clipboard holds the addresses in the order
# of the selection, the notification says what was copied, a path that fails is named by the
# alert while the others are copied, no name is ever taken for an option, and Nemo and Dolphin
# offer no entry for a remote location's items.
# Usage: file_manager_entries_test.sh BUILD_DIR FAKE_DIR NAMES_FIXTURE_TOOL
source "$(dirname "$0")/lib.sh"
BUILD=$1
FAKES=$2
FIXTURE_TOOL=$3
ARGV_PY=$(cd "$(dirname "$0")" && pwd)/file_manager_argv.py
require_tools cmake Xvfb xclip desktop-file-validate
# GLib's Python bindings (python3-gi) serve Debian's own interpreter, whatever python3 is first
# on PATH.
GLIB_PYTHON=/usr/bin/python3
if ! "$GLIB_PYTHON" -c 'import gi; gi.require_version("GLib", "2.0")' 2>/dev/null; then
  printf 'missing tools: python3-gi for %s (run scripts/install-deps test)\n' "$GLIB_PYTHON" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- The install ------------------------------------------------------------------------------
home=$work/home
prefix=$home/"o'p\"q \$x%F \`y\`"
mkdir -p "$home"
if ! own_records "$BUILD" "$work/records" env -u XDG_DATA_HOME HOME="$home" \
  cmake --install "$BUILD" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  check "cmake --install into the home" false
  finish
  exit
fi
data=$home/.local/share
copy_label='Google ドライブのリンクをコピー'
open_label='ブラウザで開く'
nautilus=$data/nautilus/scripts
nemo=$data/nemo/actions
kio=$data/kio/servicemenus/vantrel-drive-link.desktop
for entry in "$nautilus/$copy_label" "$nautilus/$open_label" "$kio"; do
  check "${entry#"$data/"} is executable (the file manager asks it to be)" test -x "$entry"
done
for name in vantrel-copy-web vantrel-open-web vantrel-copy-web-folder vantrel-open-web-folder; do
  check "$name.nemo_action is installed" test -f "$nemo/$name.nemo_action"
done
# Nemo shows an action with its Japanese name; Dolphin in the user's language.
key() { sed -n "s/^$2=//p" "$1"; }
check_eq "Nemo's names" "$copy_label|$open_label|$copy_label|$open_label" "$(
  for name in copy-web open-web copy-web-folder open-web-folder; do
    key "$nemo/vantrel-$name.nemo_action" Name
  done | paste -sd '|')"
check_eq "Dolphin's Japanese names" "$copy_label|$open_label" "$(key "$kio" 'Name\[ja\]' | paste -sd '|')"
# Each Exec line keeps to the Desktop Entry format's quoting (desktop-file-validate checks an
# application entry's Exec; a service menu's it leaves alone). Nemo's %P, the open folder,
# stands where the format's %F would.
n=0
while IFS= read -r exec_line; do
  n=$((n + 1))
  exec_line=${exec_line//%P/%F}
  printf '[Desktop Entry]\nType=Application\nName=x\nExec=%s\n' "$exec_line" >"$work/exec$n.desktop"
  check "Exec line $n keeps the format's quoting" desktop-file-validate "$work/exec$n.desktop"
done < <(cat "$kio" "$nemo"/*.nemo_action | sed -n 's/^Exec=//p')
check_eq "six Exec lines" 6 "$n"

# --- The Drive ---------------------------------------------------------------------------------
# id|name in My Drive (a trailing "/": a folder; <LF>: a line break)|address (empty: it fails)
drive_web=https://drive.google.com
items=(
  "1QuoteFile|it's \"quoted\".pdf|$drive_web/file/d/1QuoteFile/view"
  "1DashFile|--open-web|$drive_web/file/d/1DashFile/view"
  "1PercentFile|100% \$HOME \`id\` %F %U.txt|$drive_web/file/d/1PercentFile/view"
  "1PlanDoc|企画書 ドラフト.gdoc|https://docs.google.com/document/d/1PlanDoc/edit"
  "1BrokenFile|改行<LF>あり.pdf|"
  "1SlashFile|back\\slash\\|$drive_web/file/d/1SlashFile/view"
  "1HostileFolder|-x フォルダ \"%P\" \$1/|$drive_web/drive/folders/1HostileFolder"
  # Names GLib's field codes would change (GNOME Files' scripts), beside the names they would
  # become.
  "1PercentF|a%fb.txt|$drive_web/file/d/1PercentF/view"
  "1PercentFDecoy|ab.txt|$drive_web/file/d/1PercentFDecoy/view"
  "1Sales|売上 50%.xlsx|$drive_web/file/d/1Sales/view"
  "1DoublePercent|p%%dbl.txt|$drive_web/file/d/1DoublePercent/view"
  "1DoublePercentDecoy|p%dbl.txt|$drive_web/file/d/1DoublePercentDecoy/view"
  "1LonePercent|%|$drive_web/file/d/1LonePercent/view"
  "1Hundred|100%|$drive_web/file/d/1Hundred/view"
  "1BFile|b.txt|$drive_web/file/d/1BFile/view"
)
ids=() names=() addresses=() fixture_args=()
for row in "${items[@]}"; do
  IFS='|' read -r id name address <<<"$row"
  name=${name//<LF>/$'\n'}
  fixture_args+=("$id" "$name")
  name=${name%/}
  ids+=("$id") names+=("$name") addresses+=("$address")
done
drive_home=$work/drive
if ! my_drive=$("$FIXTURE_TOOL" "$drive_home" "${fixture_args[@]}"); then
  check "the Drive fixture" false
  finish
  exit
fi
folder=$my_drive/${names[6]}

# --- The desktop -----------------------------------------------------------------------------
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")
# Only the recording notify-send and xdg-open: xclip is the real one.
mkdir "$work/bin"
ln -s "$FAKES/notify-send" "$FAKES/xdg-open" "$work/bin/"
desktop_env=(env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE "HOME=$drive_home" "DISPLAY=$display"
  "PATH=$work/bin:/usr/bin:/bin" "VANTREL_FAKE_LOG=$work/fake.log")
clipboard() { "${desktop_env[@]}" timeout 5 xclip -o -selection clipboard 2>/dev/null; }
sentinel='(not copied)'
# The clipboard after a copy. xclip's first process ends once it has the text, and the process
# it leaves behind claims the selection on its first request to the X server: on a busy
# machine that can come a moment after the entry has ended. Asked again, a few times, while it
# still holds the sentinel.
copied() {
  local text i
  for i in $(seq 30); do
    text=$(clipboard)
    [ "$text" != "$sentinel" ] && break
    sleep 0.1
  done
  printf '%s' "$text"
}

# fake_escape TEXT: TEXT as the recording programs write it (backslash, tab, line feed escaped).
fake_escape() {
  local s=${1//\\/\\\\}
  s=${s//$'\t'/\\t}
  printf '%s' "${s//$'\n'/\\n}"
}
# markup TEXT: TEXT as notify-send is given it (vantrel's notification markup).
markup() {
  local s=${1//&/&amp;}
  s=${s//</&lt;} s=${s//>/&gt;} s=${s//\"/&quot;} s=${s//\'/&apos;}
  printf '%s' "${s//\\/\\\\}"
}
# bodies: the bodies of the notifications shown, one a line, as recorded.
bodies() { awk -F '\t' '$1 == "notify-send" { print $5 }' "$work/fake.log" 2>/dev/null; }
opened() { awk -F '\t' '$1 == "xdg-open" { print $2 }' "$work/fake.log" 2>/dev/null; }

# run_entry DIR ARGV...: runs the argument vector in DIR as the desktop would, with a fresh
# clipboard and record; sets status, out, err.
run_entry() {
  local dir=$1
  shift
  printf '%s' "$sentinel" | "${desktop_env[@]}" xclip -selection clipboard -in >/dev/null 2>&1
  # The same late claim (see copied): the sentinel is read back before the entry runs, so that
  # it cannot take the selection from the entry's copy.
  local i
  for i in $(seq 30); do
    [ "$(clipboard)" = "$sentinel" ] && break
    sleep 0.1
  done
  rm -f "$work/fake.log"
  status=0
  (cd "$dir" && "${desktop_env[@]}" "$@" </dev/null >"$work/out" 2>"$work/err") || status=$?
  out=$(cat "$work/out") err=$(cat "$work/err")
}

# argv_of KIND FILE CONTEXT PATH...: the argument vector the file manager builds, into argv.
argv_of() {
  mapfile -d '' argv < <("$GLIB_PYTHON" "$ARGV_PY" "$@")
}
# not_offered KIND FILE CONTEXT PATH...: the file manager does not offer the entry for PATHs.
not_offered() {
  local status=0
  "$GLIB_PYTHON" "$ARGV_PY" "$@" >/dev/null || status=$?
  [ "$status" -eq 124 ]
}

# selected_paths INDEX...: NAUTILUS_SCRIPT_SELECTED_FILE_PATHS as GNOME Files sets it for those
# items of My Drive: each whole path followed by a line break.
selected_paths() {
  local i
  for i in "$@"; do printf '%s\n' "$my_drive/${names[i]}"; done
}
# run_gnome_files SCRIPT DIR INDEX...: the script started as GNOME Files starts it (through
# GLib, file_manager_argv.py) in DIR, with those items selected: their names as arguments (in
# My Drive) or whole paths (elsewhere, as a search's results), and the environment's list.
run_gnome_files() {
  local script=$1 dir=$2 i args=()
  shift 2
  for i in "$@"; do
    if [ "$dir" = "$my_drive" ]; then args+=("${names[i]}"); else args+=("$my_drive/${names[i]}"); fi
  done
  run_entry "$dir" env "NAUTILUS_SCRIPT_SELECTED_FILE_PATHS=$(selected_paths "$@")"$'\n' \
    "$GLIB_PYTHON" "$ARGV_PY" gnome-files "$script" "${args[@]}"
}

# check_run LABEL VERB SELECTION_INDEXES [ALERT_PATH]: after run_entry, what the items of
# SELECTION_INDEXES (into names, in the order selected) must have given; ALERT_PATH is how the
# failing item was named on the command line, when one fails.
check_run() {
  local label=$1 verb=$2 alert_path=${4-} i expected=() body
  for i in $3; do
    [ -z "${addresses[i]}" ] || expected+=("${addresses[i]}")
  done
  local joined
  joined=$(printf '%s\n' "${expected[@]}")
  if [ -n "$alert_path" ]; then
    check_eq "$label: status" 1 "$status"
  else
    check_eq "$label: status" 0 "$status"
  fi
  check_eq "$label: the addresses on standard output" "$joined" "$out"
  if [ "$verb" = copy ]; then
    check_eq "$label: the clipboard holds the addresses in order" "$joined" "$(copied)"
    check_eq "$label: no browser" "" "$(opened)"
    if ((${#expected[@]} == 1)); then
      body="Google ドライブのリンクをコピーしました: ${expected[0]}"
    else
      # The first five, the rest counted.
      body="Google ドライブのリンクをコピーしました（${#expected[@]} 件）"$'\n'"$(head -n 5 <<<"$joined")"
      ((${#expected[@]} <= 5)) || body+=$'\n'"ほか $((${#expected[@]} - 5)) 件"
    fi
    check_eq "$label: the notification" "$(fake_escape "$(markup "$body")")" "$(bodies | head -n 1)"
  else
    check_eq "$label: the browser opens each address in order" "$joined" "$(opened)"
    check_eq "$label: the clipboard is untouched" "$sentinel" "$(clipboard)"
  fi
  if [ -n "$alert_path" ]; then
    local alert
    alert=$(bodies | tail -n 1)
    check "$label: the alert names the failing path" \
      test "${alert#"$(fake_escape "$(markup "[S10] $alert_path: ")")"}" != "$alert"
    check "$label: standard error names it" grep -qF "[S10] $(head -n 1 <<<"$alert_path")" <<<"$err"
    # A copy shows what it copied first; the alert comes after.
    local shown=1
    [[ $verb == copy && ${#expected[@]} -gt 0 ]] && shown=2
    check_eq "$label: the alert comes last" "$shown" "$(bodies | wc -l)"
  else
    check_eq "$label: nothing on standard error" "" "$err"
  fi
  check "$label: no usage error" test "$status" -ne 2
}

selection=(0 1 2 3 4 5 6) # every item, the failing one among them
good=(0 1 2 3 5 6)
absolute=()
for i in "${selection[@]}"; do
  absolute+=("$my_drive/${names[i]}")
done

for verb in copy open; do
  label_file=$copy_label verb_word=copy-web
  [ "$verb" = open ] && label_file=$open_label verb_word=open-web
  script=$nautilus/$label_file

  # GNOME Files, through GLib: the names in the open folder, or whole paths for a search's
  # results (the script goes by the environment's list, exact where GLib changed the
  # arguments); nothing selected: the open folder; a remote location's items, which have no
  # path in the list: the arguments, as GLib left them.
  run_gnome_files "$script" "$my_drive" "${selection[@]}"
  check_run "GNOME Files, $verb, names in the folder" "$verb" "${selection[*]}" "${absolute[4]}"
  run_gnome_files "$script" "$work" "${selection[@]}"
  check_run "GNOME Files, $verb, whole paths" "$verb" "${selection[*]}" "${absolute[4]}"
  run_entry "$folder" env NAUTILUS_SCRIPT_SELECTED_FILE_PATHS= "$GLIB_PYTHON" "$ARGV_PY" \
    gnome-files "$script"
  check_run "GNOME Files, $verb, the open folder" "$verb" 6
  run_entry "$work" env NAUTILUS_SCRIPT_SELECTED_FILE_PATHS= "$GLIB_PYTHON" "$ARGV_PY" \
    gnome-files "$script" "${absolute[0]}"
  check_run "GNOME Files, $verb, the arguments without the list" "$verb" 0

  # Remote items: Nemo and Dolphin offer no entry for them (they would copy each to a
  # temporary folder first), not even beside local ones.
  remote=("sftp://host/共有/x.pdf" "smb://host/share/y")
  check "Nemo, $verb: not offered for remote items" \
    not_offered nemo "$nemo/vantrel-$verb_word.nemo_action" "$my_drive" "${absolute[0]}" "${remote[@]}"
  check "Nemo, $verb: not offered in a remote folder" \
    not_offered nemo "$nemo/vantrel-$verb_word-folder.nemo_action" "${remote[0]}"
  check "Dolphin, $verb: not offered for remote items" \
    not_offered desktop "$kio" "Desktop Action ${verb}Web" "${absolute[0]}" "${remote[@]}"

  # Nemo: the selection (%F), then the view's background (%P).
  argv_of nemo "$nemo/vantrel-$verb_word.nemo_action" "$my_drive" "${absolute[@]}"
  run_entry "$work" "${argv[@]}"
  check_run "Nemo, $verb, the selection" "$verb" "${selection[*]}" "${absolute[4]}"
  argv_of nemo "$nemo/vantrel-$verb_word.nemo_action" "$my_drive" "${absolute[0]}"
  run_entry "$work" "${argv[@]}"
  check_run "Nemo, $verb, one item" "$verb" 0
  argv_of nemo "$nemo/vantrel-$verb_word-folder.nemo_action" "$folder"
  run_entry "$work" "${argv[@]}"
  check_run "Nemo, $verb, the open folder" "$verb" 6

  # Dolphin: the selection, and the open folder (the background's item is the folder).
  group="Desktop Action copyWeb"
  [ "$verb" = open ] && group="Desktop Action openWeb"
  argv_of desktop "$kio" "$group" "${absolute[@]}"
  run_entry "$work" "${argv[@]}"
  check_run "Dolphin, $verb, the selection" "$verb" "${selection[*]}" "${absolute[4]}"
  argv_of desktop "$kio" "$group" "$folder"
  run_entry "$work" "${argv[@]}"
  check_run "Dolphin, $verb, the open folder" "$verb" 6
done

# GNOME Files' selections with "%" in names, each as GLib starts the script in My Drive (the
# whole paths of a search's results go the same way, above): the addresses of
# exactly the items selected (never of the names GLib would make of them). A name ending in
# "%" takes the closing quote with it: with an odd number of them GLib cannot split the line
# and nothing starts, which no script can mend (nothing is copied then).
# label|indexes into names|"copied" or "not started"
gnome_cases=(
  "a%fb.txt (not ab.txt)|7|copied"
  "売上 50%.xlsx|9|copied"
  "p%%dbl.txt (not p%dbl.txt)|10|copied"
  "two names ending in %|13 12|copied"
  "%F, %P, quotes, a line break beside %|2 6 0 4 7|copied"
  "100% beside another name|13 14|not started"
  "a lone %|12|not started"
)
script=$nautilus/$copy_label
for row in "${gnome_cases[@]}"; do
  IFS='|' read -r label indexes outcome <<<"$row"
  read -ra chosen <<<"$indexes"
  run_gnome_files "$script" "$my_drive" "${chosen[@]}"
  if [ "$outcome" = copied ]; then
    failing=
    [[ " $indexes " == *" 4 "* ]] && failing=${absolute[4]}
    check_run "GNOME Files, $label" copy "$indexes" "$failing"
  else
    check_eq "GNOME Files, $label: GLib starts nothing" 125 "$status"
    check_eq "GNOME Files, $label: the clipboard is untouched" "$sentinel" "$(clipboard)"
  fi
done

# The order is the selection's, whatever the names: the good items reversed.
reversed=()
for ((i = ${#good[@]} - 1; i >= 0; i--)); do reversed+=("${good[i]}"); done
paths=()
for i in "${reversed[@]}"; do paths+=("$my_drive/${names[i]}"); done
argv_of desktop "$kio" "Desktop Action copyWeb" "${paths[@]}"
run_entry "$work" "${argv[@]}"
check_run "Dolphin, copy, the selection reversed" copy "${reversed[*]}"

# The entries start the installed vantrel-link, named by its path.
check_eq "the entries start the installed vantrel-link" "$prefix/bin/vantrel-link" "${argv[0]}"

finish
