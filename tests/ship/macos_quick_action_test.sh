#!/usr/bin/env bash
# Finder's Quick Actions as Finder runs them, without a Mac. The package's install.sh installs
# them into a home holding a Drive fixture, for a prefix with quotes, a backslash, $ % & < > and
# Japanese in its name; each bundle's Info.plist and document.wflow are read as property lists
# (the keys the services menu and Automator go by), and the workflow's shell command, taken from
# its document.wflow, runs with /bin/sh (and with bash in POSIX mode, macOS's sh), the selected
# items as its arguments and Finder's bare environment (no locale), against the simulated macOS
# vantrel-link and the fake desktop programs. Items with quotes, a backslash, $ % & < > ` and
# Japanese in their names or a leading "-", one by one and several at once: the addresses go to pbcopy (with a
# UTF-8 locale) or each to `open`, the copy's notification through osascript. Items that fail
# (one outside Drive, one with a line break in its name, which no address is looked up for)
# get their failures' lines, naming them, as the notification; the others are still done.
# Usage: macos_quick_action_test.sh SOURCE_DIR LINK_BINARY FIXTURE_BINARY FAKE_DIR
#   LINK_BINARY: the simulated macOS vantrel-link; FIXTURE_BINARY: make_demo_fixture.
source "$(dirname "$0")/lib.sh"
SOURCE=$(cd "$1" && pwd)
LINK=$(realpath "$2")
FIXTURE=$(realpath "$3")
FAKES=$(cd "$4" && pwd)
require_tools sh bash python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package, vantrel-link the simulated one; install.sh does not look inside the others.
package=$work/package
printf 'stand-in\n' >"$work/stand-in"
printf 'zip\n' >"$work/vantrel-extension-0.0.0.zip"
"$SOURCE/packaging/macos/stage-package" "$package" "$work/stand-in" "$work/stand-in" "$LINK" \
  "$SOURCE/doc/vantrel.1.in" "$SOURCE/doc/vantrel.ja.1.in" "$work/vantrel-extension-0.0.0.zip" \
  "$SOURCE/packaging/browser-host"

home=$work/home
"$FIXTURE" "$home" macos >/dev/null || { echo "make_demo_fixture failed" >&2; exit 1; }
prefix="$work/it's \"q\" \\ \$HOME %s & <b> 日本"
status=0
out=$(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$home" sh "$package/install.sh" \
  --prefix "$prefix" 2>&1) || status=$?
check_eq "install.sh exits 0" 0 "$status" || printf '%s\n' "$out" >&2
services=$home/Library/Services

# plist_value FILE KEY...: the value at that place of a property list (a number for a list's
# place): a list of strings one a line, another list as its length.
plist_value() {
  python3 -c 'import plistlib, sys
value = plistlib.load(open(sys.argv[1], "rb"))
for key in sys.argv[2:]:
    value = value[int(key)] if isinstance(value, list) else value[key]
if isinstance(value, list):
    value = "\n".join(value) if all(isinstance(v, str) for v in value) else len(value)
print(value)' "$@" 2>&1
}
# action|menu title|verb
actions=(
  "vantrel-copy-web|Google ドライブのリンクをコピー|--copy-web"
  "vantrel-open-web|ブラウザで開く|--open-web"
)
for row in "${actions[@]}"; do
  IFS='|' read -r action title verb <<<"$row"
  contents=$services/$action.workflow/Contents
  # file|key path|value
  keys=(
    "Info.plist|NSServices 0 NSMenuItem default|$title"
    "Info.plist|NSServices 0 NSMessage|runWorkflowAsService"
    "Info.plist|NSServices 0 NSSendFileTypes|public.item"
    "Info.plist|NSServices 0 NSRequiredContext NSApplicationIdentifier|com.apple.finder"
    "document.wflow|actions 0 action BundleIdentifier|com.apple.RunShellScript"
    "document.wflow|actions 0 action ActionParameters shell|/bin/sh"
    "document.wflow|actions 0 action ActionParameters inputMethod|1"
    "document.wflow|workflowMetaData workflowTypeIdentifier|com.apple.Automator.servicesMenu"
    "document.wflow|workflowMetaData serviceInputTypeIdentifier|com.apple.Automator.fileSystemObject"
  )
  for key_row in "${keys[@]}"; do
    IFS='|' read -r file key value <<<"$key_row"
    check_eq "$action: $file $key" "$value" "$(plist_value "$contents/$file" $key)"
  done
  check_eq "$action: one action" 1 "$(plist_value "$contents/document.wflow" actions)"
done

# run_action ACTION SHELL PATH...: runs the action's command as Finder does: SHELL -c COMMAND
# with the items as its arguments, no locale, in /; SHELL is the shell's words. Sets out, err
# and status; the fake programs' records go to fresh logs in $work/logs.
run_action() {
  local command
  command=$(plist_value "$services/$1.workflow/Contents/document.wflow" \
    actions 0 action ActionParameters COMMAND_STRING)
  local shell=$2
  shift 2
  rm -rf "$work/logs" && mkdir "$work/logs"
  status=0
  out=$(cd / && env -i PATH="$FAKES:/usr/bin:/bin" HOME="$home" VANTREL_FAKE_LOG="$work/logs/log" \
    VANTREL_FAKE_PBCOPY_STDIN="$work/logs/clipboard" VANTREL_FAKE_PBCOPY_LOCALE="$work/logs/locale" \
    $shell -c "$command" sh "$@" 2>"$work/logs/stderr") || status=$?
  err=$(cat "$work/logs/stderr")
}
# record PROGRAM ARG...: the fake programs' log line of one run.
record() {
  local line=$1 arg
  shift
  for arg in "$@"; do
    arg=${arg//\\/\\\\}
    arg=${arg//$'\t'/\\t}
    line+=$'\t'${arg//$'\n'/\\n}
  done
  printf '%s' "$line"
}
# notification TEXT: osascript's record for a notification of TEXT, an AppleScript string.
notification() {
  local text=${1//\\/\\\\}
  text=${text//\"/\\\"}
  record osascript -e "display notification \"$text\" with title \"Vantrel\""
}
logged() { cat "$work/logs/log" 2>/dev/null; }

# The selected items, in Drive, each with its item id as the Drive client's attribute.
drive="$home/Library/CloudStorage/GoogleDrive-a@example.com/マイドライブ/Projects"
# name|item id|file or folder
items=(
  "it's \"quoted\".pdf|1QaQuoted|file"
  "100% \$HOME \`id\` & <x>.txt|1QaDollar|file"
  "--help|1QaDash|file"
  "-e|1QaShortDash|file"
  "back\\slash.txt|1QaBackslash|file"
  "報告書 ドラフト.pdf|1QaJapanese|file"
  "a folder \$x|1QaFolder|folder"
)
paths=() urls=()
for row in "${items[@]}"; do
  IFS='|' read -r name id kind <<<"$row"
  path=$drive/$name
  if [ "$kind" = folder ]; then
    mkdir -p "$path"
    urls+=("https://drive.google.com/drive/folders/$id")
  else
    printf 'x\n' >"$path"
    urls+=("https://drive.google.com/file/d/$id/view")
  fi
  python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.com.google.drivefs.item-id#S", sys.argv[2].encode())' \
    "$path" "$id"
  paths+=("$path")
done

copied="Google ドライブのリンクをコピーしました"
utf8_locale="LANG=en_US.UTF-8 LC_CTYPE=en_US.UTF-8 LC_ALL=-"
for i in "${!paths[@]}"; do
  path=${paths[$i]} url=${urls[$i]}
  label="item $(printf '%q' "${path##*/}")"
  run_action vantrel-copy-web sh "$path"
  check_eq "copy, $label: exit status" 0 "$status" || printf '%s\n' "$err" >&2
  check_eq "copy, $label: the address printed" "$url" "$out"
  check_eq "copy, $label: pbcopy gets the address" "$url" "$(cat "$work/logs/clipboard")"
  check_eq "copy, $label: pbcopy runs with a UTF-8 locale" "$utf8_locale" "$(cat "$work/logs/locale")"
  check_eq "copy, $label: pbcopy, then the notification" \
    "$(record pbcopy)"$'\n'"$(notification "$copied: $url")" "$(logged)"
  run_action vantrel-open-web sh "$path"
  check_eq "open, $label: exit status" 0 "$status" || printf '%s\n' "$err" >&2
  check_eq "open, $label: open gets the address alone" "$(record open "$url")" "$(logged)"
done

# Several items at once, with sh and with bash in POSIX mode (macOS's /bin/sh).
all_urls=$(printf '%s\n' "${urls[@]}")
# The notice lists the first five and counts the rest.
noticed_urls=$(head -n 5 <<<"$all_urls")$'\n'"ほか $((${#urls[@]} - 5)) 件"
all_opens=$(for url in "${urls[@]}"; do record open "$url"; echo; done)
for shell in sh "bash --posix"; do
  run_action vantrel-copy-web "$shell" "${paths[@]}"
  check_eq "copy, all items ($shell): exit status" 0 "$status" || printf '%s\n' "$err" >&2
  check_eq "copy, all items ($shell): the addresses printed in order" "$all_urls" "$out"
  check_eq "copy, all items ($shell): pbcopy gets them, one a line" "$all_urls" \
    "$(cat "$work/logs/clipboard")"
  check_eq "copy, all items ($shell): one pbcopy, then the notification with the count" \
    "$(record pbcopy)"$'\n'"$(notification "$copied（${#urls[@]} 件）"$'\n'"$noticed_urls")" "$(logged)"
  run_action vantrel-open-web "$shell" "${paths[@]}"
  check_eq "open, all items ($shell): exit status" 0 "$status" || printf '%s\n' "$err" >&2
  check_eq "open, all items ($shell): open once per address, in order" "$all_opens" "$(logged)"
done

# Two items that fail between items in Drive: one with a line break in its name (refused, S10)
# and one outside Drive. Their failures' lines on standard error and as one notification, each
# naming its item whole; the others done; status 1.
broken="$drive/line"$'\n'"break.txt"
printf 'x\n' >"$broken"
mkdir -p "$work/outside"
stranger="$work/outside/it's \$x 100%.txt"
printf 'x\n' >"$stranger"
for verb in copy open; do
  run_action "vantrel-$verb-web" sh "${paths[0]}" "$broken" "${paths[1]}" "$stranger"
  check_eq "$verb, failing items: exit status 1" 1 "$status"
  check "$verb, failing items: the first line names the item with the line break whole" \
    bash -c '[[ $1 == "$2"* ]]' _ "$err" "[S10] $broken: "
  check "$verb, failing items: a line names the item outside Drive" \
    grep -qF -- "] $stranger: " <<<"$err"
  check_eq "$verb, failing items: the others' addresses printed" \
    "${urls[0]}"$'\n'"${urls[1]}" "$out"
  if [ "$verb" = copy ]; then
    done_records="$(record pbcopy)"$'\n'"$(notification "$copied（2 件）"$'\n'"${urls[0]}"$'\n'"${urls[1]}")"
    check_eq "copy, failing items: pbcopy gets the others" \
      "${urls[0]}"$'\n'"${urls[1]}" "$(cat "$work/logs/clipboard")"
  else
    done_records="$(record open "${urls[0]}")"$'\n'"$(record open "${urls[1]}")"
  fi
  check_eq "$verb, failing items: the others done, then the failures' notification" \
    "$done_records"$'\n'"$(notification "$err")" "$(logged)"
done
finish
