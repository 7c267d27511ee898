#!/usr/bin/env bash
# The Windows installer and the portable zip, under Wine: install, the files and registry
# values it writes, the registered "vantrel:" command run with a link, an upgrade to a newer
# version, and the uninstall; the programs' subsystems, and the message box of a failing link
# on a virtual display. Run by scripts/test-windows in its Wine prefix (WINEPREFIX set,
# wineserver running):
#   windows_package_test.sh BUILD_DIR WINE
# Wine's `start` ignores HKCU's classes, so the test reads the registered command back and runs
# it the way the shell would (vantrel_run_command_line). Without a display (DISPLAY unset, as
# here) Wine shows no window, so a failing vantrel-link.exe ends at once instead of waiting for
# its message box to be closed.
source "$(dirname "$0")/lib.sh"
cd "$(dirname "$0")/../.."
require_tools msiinfo python3 Xvfb xdotool

build=$(realpath "$1")
wine=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi=$build/vantrel-$version-x64.msi
zip=$build/vantrel-$version-windows-x64.zip
work=$build/package-test
rm -rf "$work"
mkdir -p "$work"

# Runs a Windows program, its output with the CRs taken off; Wine's own noise on stderr goes.
win() { "$wine" "$@" 2>/dev/null | tr -d '\r'; }
# reg_value KEY [NAME]: the data of the value (the default value without NAME); fails when the
# value is missing.
reg_value() {
  local out
  if [ $# -eq 1 ]; then
    out=$("$wine" reg query "$1" /ve 2>/dev/null) || return 1
  else
    out=$("$wine" reg query "$1" /v "$2" 2>/dev/null) || return 1
  fi
  printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^    .*    REG_[A-Z_]*    //p'
}
reg_key_exists() { "$wine" reg query "$1" >/dev/null 2>&1; }
# reg_export KEY: the key and its subkeys as regedit exports them, in UTF-8 without CRs (reg
# query prints through the console's code page, which loses Japanese); empty when it is missing.
# Runs in the prefix of ${in_prefix[@]} (an env command), the test prefix when it is empty.
in_prefix=()
reg_export() {
  local file=$work/export.reg
  rm -f "$file"
  "${in_prefix[@]}" "$wine" regedit /e "$(win winepath -w "$file")" "$1" >/dev/null 2>&1
  [ -s "$file" ] && iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
}
# Explorer's verbs as install.ps1 and the MSI write them: key under HKCU\Software\Classes, label,
# the command's arguments after the program.
verbs=(
  'AllFilesystemObjects\shell\Vantrel.CopyWebLink' 'Google ドライブのリンクをコピー' '--copy-web -- "%1"'
  'AllFilesystemObjects\shell\Vantrel.OpenWeb' 'ブラウザで開く' '--open-web -- "%1"'
  'Directory\Background\shell\Vantrel.CopyWebLink' 'Google ドライブのリンクをコピー' '--copy-web -- "%V"'
  'Directory\Background\shell\Vantrel.OpenWeb' 'ブラウザで開く' '--open-web -- "%V"'
)
# check_verbs WHEN LINK_EXE: each verb's key, as regedit exports it, is exactly ours.
check_verbs() {
  local i link_reg=${2//\\/\\\\} args expected
  for ((i = 0; i < ${#verbs[@]}; i += 3)); do
    args=${verbs[i + 2]//'"'/'\"'}
    expected="Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Classes\\${verbs[i]}]
@=\"${verbs[i + 1]}\"
\"Icon\"=\"\\\"$link_reg\\\",0\"
\"MultiSelectModel\"=\"Player\"

[HKEY_CURRENT_USER\\Software\\Classes\\${verbs[i]}\\command]
@=\"\\\"$link_reg\\\" $args\""
    check_eq "$1: verb ${verbs[i]}" "$expected" "$(reg_export "HKEY_CURRENT_USER\\Software\\Classes\\${verbs[i]}")"
  done
}
check_no_verbs() {
  local i
  for ((i = 0; i < ${#verbs[@]}; i += 3)); do
    check_eq "$1: verb ${verbs[i]} gone" "" "$(reg_export "HKEY_CURRENT_USER\\Software\\Classes\\${verbs[i]}")"
  done
}
# The installed versions of vantrel, one "{product code} version" a line, from the lists of
# installed programs (Wine keeps a per-user install's entry under HKLM, Windows under HKCU).
installed() {
  local root
  for root in HKCU HKLM; do
    win reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s |
      awk '/^HKEY_/ { n = split($0, p, "\\"); key = p[n]; name = "" }
           sub(/^    DisplayName    REG_SZ    /, "") { name = $0 }
           sub(/^    DisplayVersion    REG_SZ    /, "") && name == "vantrel" { print key, $0 }'
  done
}
user_path() { reg_value 'HKCU\Environment' PATH; }

check "the MSI was built" test -s "$msi"
check "the zip was built" test -s "$zip"

# The PE header's Subsystem field: 2 for a GUI program (no console window), 3 for a console one.
subsystem() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(4096)
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0", "no PE signature"
print(struct.unpack_from("<H", data, pe + 24 + 68)[0])
PY
}
check_eq "vantrel.exe is a console program" 3 "$(subsystem "$build/vantrel.exe")"
check_eq "vantrel-browser-host.exe is a console program" 3 \
  "$(subsystem "$build/vantrel-browser-host.exe")"
check_eq "vantrel-link.exe is a GUI program" 2 "$(subsystem "$build/vantrel-link.exe")"

# A clean start: whatever an earlier run left installed goes first.
for product in $(installed | cut -d' ' -f1); do
  "$wine" msiexec /x "$product" /qn >/dev/null 2>&1
done
check_eq "nothing installed at the start" "" "$(installed)"

# The package itself: per user, no elevation needed, the PATH row and its actions.
check_eq "summary: compressed, no elevation needed (word count 10)" "10" \
  "$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')"
check "no ALLUSERS property: a per-user install" \
  bash -c "! msiinfo export '$msi' Property | grep -q '^ALLUSERS'"
check_eq "Environment row" $'PATH\t=-PATH\t[~];[INSTALLDIR]\tProgram' \
  "$(msiinfo export "$msi" Environment | tr -d '\r' | sed -n '4p')"
check_eq "environment actions scheduled" $'RemoveEnvironmentStrings\t\t3300\nWriteEnvironmentStrings\t\t5200' \
  "$(msiinfo export "$msi" InstallExecuteSequence | tr -d '\r' | grep EnvironmentStrings | sort)"

# install.ps1 writes the MSI's Registry table row for row, and the MSI's files: the two are
# kept in step by hand (PowerShell does not run here), so any drift shows.
check_eq "install.ps1's registry rows are the MSI's" \
  "$(msiinfo export "$msi" Registry | tr -d '\r' | tail -n +4 | cut -f3-5 | LC_ALL=C sort)" \
  "$(tr -d '\r' <packaging/windows/install.ps1 |
    sed -n "s/^  @('\([^']*\)', '\([^']*\)', '\([^']*\)'),\{0,1\}\$/\1\t\2\t\3/p" | LC_ALL=C sort)"
# The licence and the notices stay with the zip's folder that install.ps1 is run from.
for file in $(msiinfo export "$msi" File | tr -d '\r' | tail -n +4 | cut -f3 | sed 's/.*|//'); do
  case $file in
    LICENSE.txt | THIRD-PARTY-NOTICES.txt) continue ;;
    vantrel-extension-*.zip) pattern='vantrel-extension-*.zip' ;;
    *) pattern=$file ;;
  esac
  check "install.ps1 writes the MSI's $file" grep -qF "'$pattern'" packaging/windows/install.ps1
done

path_before=$(user_path || true)
check_eq "msiexec /i exits 0" 0 "$("$wine" msiexec /i "$msi" /qn >/dev/null 2>&1; echo $?)"

local_app_data=$(win cmd /c echo %LOCALAPPDATA%)
dir="$local_app_data\\Programs\\vantrel"
dir_unix=$(win winepath -u "$dir")
exe="$dir\\vantrel.exe"
check "vantrel.exe installed unchanged" cmp -s "$build/vantrel.exe" "$dir_unix/vantrel.exe"
check "vantrel-link.exe installed unchanged" cmp -s "$build/vantrel-link.exe" "$dir_unix/vantrel-link.exe"
check "vantrel-browser-host.exe installed unchanged" \
  cmp -s "$build/vantrel-browser-host.exe" "$dir_unix/vantrel-browser-host.exe"
extension_zip=$(cd "$build" && ls vantrel-extension-*.zip)
check "the extension zip installed unchanged" cmp -s "$build/$extension_zip" "$dir_unix/$extension_zip"
check "the bookmarklet's page installed" cmp -s bookmarklet/install.html "$dir_unix/bookmarklet.html"
check "LICENSE.txt installed" cmp -s LICENSE "$dir_unix/LICENSE.txt"
check "the notices installed" cmp -s "$build/THIRD-PARTY-NOTICES.txt" "$dir_unix/THIRD-PARTY-NOTICES.txt"
check_eq "nothing else in the install folder" \
  "$(printf '%s\n' bookmarklet.html dev.vantrel.host.firefox.json dev.vantrel.host.json \
    LICENSE.txt THIRD-PARTY-NOTICES.txt \
    vantrel-browser-host.exe "$extension_zip" vantrel-link.exe vantrel.exe | LC_ALL=C sort)" \
  "$(ls -A "$dir_unix" | LC_ALL=C sort)"
for manifest in dev.vantrel.host.json dev.vantrel.host.firefox.json; do
  check_eq "$manifest: the host by its file name" '"vantrel-browser-host.exe"' \
    "$(sed -n 's/^ *"path": \(.*\),$/\1/p' "$dir_unix/$manifest")"
done
check "dev.vantrel.host.json: the extension's origin" \
  grep -q '"chrome-extension://oeiacmdamoaggklonnndhoinkaioegan/"' "$dir_unix/dev.vantrel.host.json"
check "dev.vantrel.host.firefox.json: the add-on id" \
  grep -q '"vantrel@vantrel.dev"' "$dir_unix/dev.vantrel.host.firefox.json"
host_keys=(
  'HKCU\Software\Google\Chrome\NativeMessagingHosts\dev.vantrel.host' dev.vantrel.host.json
  'HKCU\Software\Chromium\NativeMessagingHosts\dev.vantrel.host' dev.vantrel.host.json
  'HKCU\Software\Microsoft\Edge\NativeMessagingHosts\dev.vantrel.host' dev.vantrel.host.json
  'HKCU\Software\Mozilla\NativeMessagingHosts\dev.vantrel.host' dev.vantrel.host.firefox.json
)
for ((i = 0; i < ${#host_keys[@]}; i += 2)); do
  check_eq "host: ${host_keys[i]}" "$dir\\${host_keys[i + 1]}" "$(reg_value "${host_keys[i]}")"
done

key='HKCU\Software\Classes\vantrel'
check_eq "link: default value" "URL:vantrel" "$(reg_value "$key")"
check "link: URL Protocol present" reg_value "$key" "URL Protocol"
check_eq "link: URL Protocol empty" "" "$(reg_value "$key" "URL Protocol")"
link_exe="$dir\\vantrel-link.exe"
check_eq "link: icon" "\"$link_exe\",0" "$(reg_value "$key\\DefaultIcon")"
command=$(reg_value "$key\\shell\\open\\command")
check_eq "link: open command, the GUI program" "\"$link_exe\" -- \"%1\"" "$command"
check_verbs "install" "$link_exe"
check_eq "PATH: the install folder appended" "${path_before:+$path_before;}$dir\\" "$(user_path)"
check_eq "one version installed" "$version" "$(installed | cut -d' ' -f2)"

# The registered command with a link, "%1" replaced as the shell does. The "&" before "url"
# would cut the link short anywhere a shell parsed it. The fake Explorer records the folder.
profile=$work/profile
mkdir -p "$profile/Google Drive/My Drive"
profile_win=$(win winepath -w "$profile")
link='vantrel://open?from=a%20b&url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive'
fakes_win=$(win winepath -w "$build/fakes")
run_out=$("$wine" "$build/tests/vantrel_run_command_line.exe" \
  "USERPROFILE=$profile_win" "LOCALAPPDATA=$profile_win\\AppData\\Local" \
  "PATH=$fakes_win;C:\\windows\\system32" "VANTREL_FAKE_LOG=$profile_win\\fake.log" \
  -- "${command//%1/$link}" 2>"$work/link.err" | tr -d '\r')
check_eq "link: vantrel-link.exe resolved the whole link" \
  "$profile_win\\Google Drive\\My Drive" "$run_out"
my_drive_win="$profile_win\\Google Drive\\My Drive"
check_eq "link: Explorer opened the folder" $'explorer\t'"${my_drive_win//\\/\\\\}" \
  "$(cat "$profile/fake.log" 2>/dev/null)"

# A link that is no Drive address: status 1 and the [S1] line, nothing opened.
rm -f "$profile/fake.log"
status=0
"$wine" "$build/tests/vantrel_run_command_line.exe" \
  "USERPROFILE=$profile_win" "LOCALAPPDATA=$profile_win\\AppData\\Local" \
  "PATH=$fakes_win;C:\\windows\\system32" "VANTREL_FAKE_LOG=$profile_win\\fake.log" \
  -- "${command//%1/vantrel://open?url=https%3A%2F%2Fexample.com%2F}" >/dev/null \
  2>"$work/link.err" || status=$?
check_eq "link to no Drive address: status 1" 1 "$status"
check "link to no Drive address: the [S1] line" grep -qF \
  "[S1] このタブは Google Drive / Docs の URL ではありません。" "$work/link.err"
check_eq "link to no Drive address: nothing opened" "" "$(cat "$profile/fake.log" 2>/dev/null)"

# Links whose text a program handed over unescaped: a '"' closes the quoted "%1" and what
# follows would be options (a terminal instead of Explorer, no opening at all, the help). After
# "--" it is all positional text: a usage error (status 2), nothing opened, nothing on stdout.
# Through the registered command and through vantrel.exe's own, as a user may register it.
hostile_links=(
  'vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive" "--open=terminal'
  'vantrel://open?url=https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive" "--open=none'
  'vantrel:x" "--help'
)
for via in "$command" "\"$exe\" -- \"%1\""; do
  for hostile in "${hostile_links[@]}"; do
    rm -f "$profile/fake.log"
    status=0
    "$wine" "$build/tests/vantrel_run_command_line.exe" \
      "USERPROFILE=$profile_win" "LOCALAPPDATA=$profile_win\\AppData\\Local" \
      "PATH=$fakes_win;C:\\windows\\system32" "VANTREL_FAKE_LOG=$profile_win\\fake.log" \
      -- "${via//%1/$hostile}" >"$work/hostile.out" 2>"$work/hostile.err" || status=$?
    run_out=$(tr -d '\r' <"$work/hostile.out")
    label="${via%% *} with ${hostile@Q}"
    check_eq "hostile link, $label: a usage error" 2 "$status"
    check_eq "hostile link, $label: nothing on stdout (no path, no help)" "" "$run_out"
    check_eq "hostile link, $label: nothing opened" "" "$(cat "$profile/fake.log" 2>/dev/null)"
  done
done

# A newer version over the older one: one version left, the same values, PATH entry once.
newer=${version%.*}.$((${version##*.} + 1))
packaging/windows/build-msi "$newer" "$build" "$work/vantrel-$newer-x64.msi" 2>/dev/null
check_eq "upgrade: msiexec /i exits 0" 0 \
  "$("$wine" msiexec /i "$work/vantrel-$newer-x64.msi" /qn >/dev/null 2>&1; echo $?)"
check_eq "upgrade: only the newer version installed" "$newer" "$(installed | cut -d' ' -f2)"
check "upgrade: vantrel.exe in place" cmp -s "$build/vantrel.exe" "$dir_unix/vantrel.exe"
check_eq "upgrade: open command" "\"$link_exe\" -- \"%1\"" "$(reg_value "$key\\shell\\open\\command")"
check_verbs "upgrade" "$link_exe"
check_eq "upgrade: PATH entry once" "${path_before:+$path_before;}$dir\\" "$(user_path)"

check_eq "msiexec /x exits 0" 0 \
  "$("$wine" msiexec /x "$work/vantrel-$newer-x64.msi" /qn >/dev/null 2>&1; echo $?)"
check_eq "uninstall: nothing installed" "" "$(installed)"
check "uninstall: install folder gone" test ! -e "$dir_unix"
check "uninstall: link key gone" bash -c "! $(printf '%q' "$wine") reg query '$key' >/dev/null 2>&1"
for ((i = 0; i < ${#host_keys[@]}; i += 2)); do
  check "uninstall: ${host_keys[i]} gone" bash -c "! $(printf '%q' "$wine") reg query '${host_keys[i]}' >/dev/null 2>&1"
done
check_eq "uninstall: PATH as before" "$path_before" "$(user_path || true)"
check_no_verbs "uninstall"

# The zip: one folder holding the program, the scripts, the manual and the README.
zip_name=$(basename "$zip" .zip)
check_eq "zip: contents" "$(printf '%s\n' "$zip_name/" "$zip_name/README.txt" \
  "$zip_name/LICENSE.txt" "$zip_name/THIRD-PARTY-NOTICES.txt" \
  "$zip_name/bookmarklet.html" "$zip_name/browser-host/" "$zip_name/browser-host/chromium.json.in" \
  "$zip_name/browser-host/firefox.json.in" "$zip_name/install.ps1" "$zip_name/uninstall.ps1" \
  "$zip_name/vantrel-browser-host.exe" "$zip_name/$extension_zip" "$zip_name/vantrel-link.exe" \
  "$zip_name/vantrel.exe" \
  "$zip_name/vantrel.txt" | LC_ALL=C sort)" "$(cmake -E tar tf "$zip" | LC_ALL=C sort)"
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
check "zip: vantrel.exe is the built one" cmp -s "$build/vantrel.exe" "$work/zip/$zip_name/vantrel.exe"
check "zip: vantrel-link.exe is the built one" \
  cmp -s "$build/vantrel-link.exe" "$work/zip/$zip_name/vantrel-link.exe"
check "zip: LICENSE.txt is vantrel's" cmp -s LICENSE "$work/zip/$zip_name/LICENSE.txt"
# The libraries the programs have built in, each with its version and licence text.
for notice in 'SQLite 3' 'PCRE2 10' 'GCC runtime (libstdc++, libgcc) ' 'MinGW-w64 runtime and winpthreads '; do
  check "zip: the notices name $notice" grep -q "^$notice" "$work/zip/$zip_name/THIRD-PARTY-NOTICES.txt"
done
check "zip: the notices carry PCRE2's licence" \
  grep -q '^PCRE2 LICENCE' "$work/zip/$zip_name/THIRD-PARTY-NOTICES.txt"
check "zip: the notices carry SQLite's blessing" \
  grep -q 'May you do good and not evil' "$work/zip/$zip_name/THIRD-PARTY-NOTICES.txt"
check_eq "MSI: the licence and the notices among its files" \
  $'LICENSE.txt\nTHIRD-PARTY-NOTICES.txt' \
  "$(msiinfo export "$msi" File | tr -d '\r' | tail -n +4 | cut -f3 | sed 's/.*|//' |
    grep -x 'LICENSE.txt\|THIRD-PARTY-NOTICES.txt' | LC_ALL=C sort)"
check "zip: the manual is text with its sections" \
  grep -q '^OPTIONS$' "$work/zip/$zip_name/vantrel.txt"
check "zip: the manual has no escape sequences" \
  bash -c "! grep -q \$'\\e' '$work/zip/$zip_name/vantrel.txt'"

# --- The message box of a failing link, on a virtual display ---------------------------------
# Its own Wine prefix (made once, kept in the build folder): the test prefix's Wine processes
# run without a display. One run: a link that is no Drive address shows a window titled
# "Vantrel"; Enter closes it, and the program ends with status 1.
box_prefix=$build/wineprefix-display
wineserver_bin=$(dirname "$(command -v "$wine")")/wineserver
[ -x "$wineserver_bin" ] || wineserver_bin=$(command -v wineserver)
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
box_env=(env "DISPLAY=:$(cat "$work/display")" "WINEPREFIX=$box_prefix")
cleanup_box() {
  "${box_env[@]}" "$wineserver_bin" -k >/dev/null 2>&1
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup_box EXIT
if [ ! -f "$box_prefix/system.reg" ]; then
  "${box_env[@]}" "$wine" wineboot --init </dev/null >/dev/null 2>&1
  "${box_env[@]}" "$wineserver_bin" -w
fi
rm -f "$work/box.status"
("${box_env[@]}" "$wine" "$build/vantrel-link.exe" -- 'vantrel://open?url=https%3A%2F%2Fexample.com%2F' \
  </dev/null >/dev/null 2>&1
  echo $? >"$work/box.status") &
window=
for _ in $(seq 100); do  # up to 20 s: a Wine start on a busy machine is slow
  window=$("${box_env[@]}" xdotool search --name '^Vantrel$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || [ -s "$work/box.status" ] && break
  sleep 0.2
done
check "failing link: a window titled Vantrel" test -n "$window"
# The box may map before it takes keys: focus it and press Enter again each second, 15 s at most.
if [ -n "$window" ]; then
  for _ in $(seq 15); do
    timeout 3 "${box_env[@]}" xdotool windowfocus --sync "$window" key --clearmodifiers Return \
      2>/dev/null
    for _ in $(seq 5); do [ -s "$work/box.status" ] && break 2; sleep 0.2; done
  done
fi
check_eq "failing link: Enter closes the box, status 1" 1 "$(cat "$work/box.status" 2>/dev/null)"

# --- Explorer's copy verb on several items at once, the clipboard read through X ------------
# The MSI installed in the display's prefix; its registered command, taken from the registry,
# started once per item all at once as Explorer does (CreateProcess, no cmd), with names that
# cmd or a shell would read. A user whose Drive's metadata database knows each item.
in_prefix=("${box_env[@]}")
"${box_env[@]}" "$wine" msiexec /i "$msi" /qn </dev/null >/dev/null 2>&1
box_local=$("${box_env[@]}" "$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null </dev/null | tr -d '\r')
box_link_exe="$box_local\\Programs\\vantrel\\vantrel-link.exe"
check_verbs "display prefix, install" "$box_link_exe"
verb_export=$(reg_export 'HKEY_CURRENT_USER\Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink\command')
# The command back from regedit's escaping: @="\"C:\\...exe\" --copy-web -- \"%1\"".
verb_command=$(sed -n 's/^@="\(.*\)"$/\1/p' <<<"$verb_export" | sed 's/\\\(.\)/\1/g')
check_eq "copy verb: the registered command" "\"$box_link_exe\" --copy-web -- \"%1\"" "$verb_command"
verbs_profile=$work/verbs-profile
my_drive="$verbs_profile/Google Drive/My Drive"
names=('-100% $HOME & ^報告書' '%USERPROFILE% a^b & c' '--open-web' '50%off $x.txt')
for name in "${names[@]:0:3}"; do mkdir -p "$my_drive/$name"; done
touch "$my_drive/${names[3]}"
python3 - "$verbs_profile/AppData/Local/Google/DriveFS/1234/metadata_sqlite_db" "${names[@]}" <<'EOF'
import os, sqlite3, sys
path, names = sys.argv[1], sys.argv[2:]
os.makedirs(os.path.dirname(path))
db = sqlite3.connect(path)
db.executescript("CREATE TABLE items (id TEXT, stable_id INTEGER PRIMARY KEY, is_folder INTEGER,"
                 " is_tombstone INTEGER, local_title TEXT);"
                 "CREATE TABLE stable_parents (item_stable_id INTEGER, parent_stable_id INTEGER);")
db.execute("INSERT INTO items VALUES ('0AMyDrive', 1, 1, 0, 'My Drive')")
ids = ["1HostileFolder", "1PercentFolder", "1OptionFolder", "1DollarFile"]
for n, (item, name) in enumerate(zip(ids, names), start=2):
    db.execute("INSERT INTO items VALUES (?, ?, ?, 0, ?)", (item, n, int(n < 5), name))
    db.execute("INSERT INTO stable_parents VALUES (?, 1)", (n,))
db.commit()
EOF
verbs_profile_win=$(win winepath -w "$verbs_profile")
my_drive_win="$verbs_profile_win\\Google Drive\\My Drive"
expected_addresses=$(printf '%s\n' https://drive.google.com/drive/folders/{1HostileFolder,1PercentFolder,1OptionFolder} \
  https://drive.google.com/file/d/1DollarFile/view | LC_ALL=C sort)
# Something else on the clipboard first: the batch replaces another program's copy.
printf 'copied elsewhere' | "${box_env[@]}" xclip -selection clipboard -loops 1 >/dev/null 2>&1 &
sleep 0.5
started=$(date +%s)
pids=()
for i in "${!names[@]}"; do
  # Quoted, the replacement is taken as it is: "&" in it means nothing to bash.
  "${box_env[@]}" "$wine" "$build/tests/vantrel_run_command_line.exe" \
    "USERPROFILE=$verbs_profile_win" "LOCALAPPDATA=$verbs_profile_win\\AppData\\Local" \
    "PATH=$fakes_win;C:\\windows\\system32" "VANTREL_FAKE_LOG=$verbs_profile_win\\fake.log" \
    -- "${verb_command//%1/"$my_drive_win\\${names[i]}"}" </dev/null >"$work/verb$i.out" \
    2>"$work/verb$i.err" &
  pids+=($!)
done
statuses=
for pid in "${pids[@]}"; do
  status=0
  wait "$pid" || status=$?
  statuses+="$status "
done
check_eq "copy verb, ${#names[@]} items at once: each run succeeds" "0 0 0 0 " "$statuses"
check "copy verb: the runs end within 30 s (a balloon waits 6 s at most)" \
  test $(($(date +%s) - started)) -le 30
check_eq "copy verb: each run printed its item's address" "$expected_addresses" \
  "$(cat "$work"/verb?.out | tr -d '\r' | LC_ALL=C sort)"
check_eq "copy verb: every address on the clipboard, read through X" "$expected_addresses" \
  "$(timeout 10 "${box_env[@]}" xclip -o -selection clipboard 2>/dev/null | tr -d '\r' |
    LC_ALL=C sort)"
check_eq "copy verb: nothing opened" "" "$(cat "$verbs_profile/fake.log" 2>/dev/null)"
"${box_env[@]}" "$wine" msiexec /x "$msi" /qn </dev/null >/dev/null 2>&1
check_no_verbs "display prefix, uninstall"
in_prefix=()
cleanup_box
trap - EXIT
check "failing link: the program ended" test -s "$work/box.status"
check "failing link: no vantrel-link.exe left running" \
  bash -c "! pgrep -f 'vantrel-link[.]exe' >/dev/null"

finish
