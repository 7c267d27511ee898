#!/usr/bin/env bash
# Nothing of ours appears outside the suite's temporary folders and the build. In the places an
# install of ours writes to outside them (the browsers' system folders for host manifests, the
# install folders of /usr/local and /usr, the real home's browser folders, ~/.local and
# ~/Applications), the entries named like ours (vantrel*, _vantrel, dev.vantrel.host*.json,
# Vantrel.app) and the places themselves are the same after the suite as before it, each file's
# checksum included. What a real install put there before is no failure; what a test added,
# changed or removed is.
# Usage: outside_test.sh snapshot|check FILE
#   snapshot, the fixture's setup, before every other test: writes the list to FILE.
#   check, its cleanup, after all of them: compares, and names what differs.
source "$(dirname "$0")/lib.sh"
mode=$1
file=$2

config=${XDG_CONFIG_HOME:-$HOME/.config}
support="$HOME/Library/Application Support"
# Folders that only an install of ours would make in the suite: whether each exists counts too.
ours=(
  /etc/opt/chrome /etc/opt/chrome/native-messaging-hosts /etc/chromium/native-messaging-hosts
  /etc/opt/edge /etc/opt/edge/native-messaging-hosts /etc/brave /etc/brave/native-messaging-hosts
  /usr/local/lib/mozilla/native-messaging-hosts /usr/local/share/vantrel
  "$HOME/.mozilla/native-messaging-hosts" "$HOME/.local/share/vantrel"
)
for browser in google-chrome chromium microsoft-edge BraveSoftware/Brave-Browser; do
  ours+=("$config/$browser/NativeMessagingHosts")
done
for browser in Google/Chrome Chromium "Microsoft Edge" BraveSoftware/Brave-Browser Mozilla; do
  ours+=("$support/$browser/NativeMessagingHosts")
done
# Folders that others make as well (fish and the browsers write into ~/.local and ~/.config):
# only the entries named like ours count.
shared=("$HOME/Applications")
for root in /usr/local /usr "$HOME/.local"; do
  for dir in bin share/applications share/man/man1 share/man/ja/man1 \
    share/bash-completion/completions share/fish/vendor_completions.d share/zsh/site-functions \
    share/zsh/vendor-completions lib/mozilla/native-messaging-hosts; do
    shared+=("$root/$dir")
  done
done

# The folders of ours that exist, and in every folder the entries named like ours: files with
# their checksum, links with their target.
list() {
  local place entry
  for place in "${ours[@]}" "${shared[@]}"; do
    [ -d "$place" ] || continue
    case " ${ours[*]} " in *" $place "*) printf 'folder %s\n' "$place" ;; esac
    while IFS= read -r -d '' entry; do
      if [ -L "$entry" ]; then
        printf 'link %s -> %s\n' "$entry" "$(readlink "$entry")"
      elif [ -f "$entry" ]; then
        printf 'file %s %s\n' "$(sha256sum <"$entry" 2>&1 | cut -c1-64)" "$entry"
      else
        printf 'entry %s\n' "$entry"
      fi
    done < <(find "$place" -mindepth 1 -maxdepth 1 -iname '*vantrel*' -print0 2>/dev/null |
      LC_ALL=C sort -z)
  done
}

case $mode in
  snapshot)
    list >"$file"
    echo "what is there before the suite: $file"
    ;;
  check)
    if [ ! -f "$file" ]; then
      check "the list taken before the suite ($file)" false
    else
      differences=$(diff "$file" <(list))
      check "nothing of ours added, changed or removed outside the suite's folders" \
        test -z "$differences"
      [ -z "$differences" ] ||
        printf 'before the suite (<) and after it (>):\n%s\n' "$differences" >&2
    fi
    finish
    ;;
  *)
    echo "usage: outside_test.sh snapshot|check FILE" >&2
    exit 2
    ;;
esac
