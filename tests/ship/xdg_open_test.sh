#!/usr/bin/env bash
# The "vantrel:" link on a Linux desktop, end to end with the real xdg-utils: the installed
# desktop entry, put into a temporary data home and registered as the scheme's handler, makes
# `xdg-open 'vantrel://open?url=…'` start the installed vantrel-link with the link after "--",
# which resolves the address on a fixture home, or shows its failure as a notification.
# Usage: xdg_open_test.sh BUILD_DIR FAKE_DIR
source "$(dirname "$0")/lib.sh"
BUILD=$1
FAKES=$2
require_tools cmake xdg-open xdg-mime update-desktop-database

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage_install "$BUILD" /usr/local "$work/stage" || exit 1
entry=$work/stage/usr/local/share/applications/vantrel.desktop

home=$work/home
my_drive="$home/Google Drive/My Drive"
mkdir -p "$my_drive" "$work/empty"

# How the entry becomes the handler: the user's choice through xdg-mime (mimeapps.list); the
# desktop database alone (mimeinfo.cache), as the package's postinst refreshes it; or an
# install in place into a prefix on the desktop's data path, as `make install` does.
registrations=(xdg-mime desktop-database install-in-place)

# link|expected status|expected standard output|what standard error starts with|the programs
# it started, as the fake ones recorded them (the file manager on the resolved folder, or the
# failure's notification)
encoded_my_drive='https%3A%2F%2Fdrive.google.com%2Fdrive%2Fmy-drive'
t=$'\t'
opened="xdg-open$t$my_drive"
links=(
  "vantrel://open?url=$encoded_my_drive|0|$my_drive||$opened"
  "vantrel://open?url=$encoded_my_drive%3Fusp%3Dsharing%26a%3D1%23frag|0|$my_drive||$opened"
  # Characters a shell would act on stay inside the one argument and are never run.
  "vantrel://open?url=$encoded_my_drive%3Fq%3D%27%3B%60&x=\$(touch $work/ran);'\"|0|$my_drive||$opened"
  "vantrel://open?url=https%3A%2F%2Fexample.com%2Fdrive%2Fmy-drive|4||[S1] |notify-send$t--app-name=Vantrel$t--${t}Vantrel$t[S1] このタブは Google Drive / Docs の URL ではありません。"
)

for registration in "${registrations[@]}"; do
  data=$work/$registration/data
  config=$work/$registration/config
  prefix=$home/.local/$registration
  mkdir -p "$data/applications" "$config"
  if [[ $registration == install-in-place ]]; then
    # The prefix lies in the session's home folder, so the browser host's manifests go to that
    # home's browser folders, never to the system's under /etc.
    own_records "$BUILD" "$work/records" \
      env HOME="$home" cmake --install "$BUILD" --prefix "$prefix" >/dev/null
    bin=$prefix/bin
    data_dirs=$prefix/share
    check "install in place: the host's manifest in the home's Chrome folder" \
      test -s "$home/.config/google-chrome/NativeMessagingHosts/dev.vantrel.host.json"
  else
    cp "$entry" "$data/applications/"
    bin=$work/stage/usr/local/bin
    data_dirs=$work/empty
  fi
  # A desktop session with no desktop of its own: xdg-utils' generic path, which reads the
  # freedesktop.org files directly. Only the temporary folders hold applications.
  session=(env -i "HOME=$home" "XDG_DATA_HOME=$data" "XDG_CONFIG_HOME=$config"
    "XDG_DATA_DIRS=$data_dirs" "XDG_CONFIG_DIRS=$work/empty" XDG_CURRENT_DESKTOP=X-Generic
    DISPLAY=:0 "PATH=$bin:$FAKES:/usr/bin:/bin" "VANTREL_FAKE_LOG=$work/fake.log")
  case $registration in
    xdg-mime) "${session[@]}" xdg-mime default vantrel.desktop x-scheme-handler/vantrel ;;
    desktop-database) "${session[@]}" update-desktop-database "$data/applications" ;;
  esac
  check_eq "$registration: vantrel handles the scheme" vantrel.desktop \
    "$("${session[@]}" xdg-mime query default x-scheme-handler/vantrel)"

  for row in "${links[@]}"; do
    IFS='|' read -r link status out err started <<<"$row"
    rm -f "$work/fake.log"
    (cd "$work" && "${session[@]}" /usr/bin/xdg-open "$link" >"$work/out" 2>"$work/err")
    actual_status=$?
    check_eq "$registration: status for $link" "$status" "$actual_status"
    check_eq "$registration: path for $link" "$out" "$(cat "$work/out")"
    check "$registration: standard error for $link starts with '$err'" \
      test "$(head -c ${#err} "$work/err")" = "$err"
    check "$registration: nothing in $link was run" test ! -e "$work/ran"
    check_eq "$registration: programs started for $link" "$started" \
      "$(cat "$work/fake.log" 2>/dev/null)"
  done
done

finish
