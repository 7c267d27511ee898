#!/usr/bin/env bash
# The Debian package that cpack makes of the build: its dependencies name the package of every
# shared library the binary needs and Static-Built-Using the source package of every library
# linked in statically, it holds the installed files under /usr with Debian's copyright,
# notices and changelog, the manifests under /etc are conffiles, lintian finds no error or
# warning (nor missing hardening), its maintainer scripts refresh the desktop database, and the
# binary it carries runs.
# Usage: package_test.sh BUILD_DIR [hardened|unhardened]  (unhardened: a sanitizer build's
# package, whose programs keep the sanitizers' flags instead of Debian's hardening ones)
source "$(dirname "$0")/lib.sh"
BUILD=$1
HARDENING=${2:-hardened}
require_tools cpack dpkg-deb dpkg-query readelf ldd lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpack installs from the build: its install records go to the test's folder (own_records).
if ! own_records "$BUILD" "$work/records" \
  cpack --config "$BUILD/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  check "cpack builds the package" false
  finish
  exit
fi
debs=("$work"/out/*.deb)
check_eq "cpack made one package" 1 "${#debs[@]}"
deb=${debs[0]}
info=$(dpkg-deb --info "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
check_eq "package name" vantrel "$(field Package)"
check_eq "package version" "$version" "$(field Version)"

# Depends: for every library in the binary's NEEDED list, the package that holds the file the
# loader picks for it.
depends=$(field Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//; s/:.*//' | sort -u)
needed=$(readelf -d "$BUILD/vantrel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
check "the binary needs shared libraries" test -n "$needed"
for lib in $needed; do
  # The dynamic loader is named as a path by ldd; it comes with libc6, like libc itself.
  if [[ $lib == ld-linux* ]]; then
    check "Depends names libc6, which holds $lib" grep -qx libc6 <<<"$depends_names"
    continue
  fi
  file=$(ldd "$BUILD/vantrel" | awk -v lib="$lib" '$1 == lib { print $3 }')
  owner=$(dpkg-query -S "$(readlink -f "$file")" 2>/dev/null | head -n1 | sed 's/:.*//')
  [[ -n $owner ]] || owner=$(dpkg-query -S "$file" 2>/dev/null | head -n1 | sed 's/:.*//')
  check "Depends names $owner, which holds $lib" grep -qx "$owner" <<<"$depends_names"
done
check "Depends gives versions" grep -q '(>= ' <<<"$depends"

# Contents: the same files as an install under /usr, nothing else; the browser host's
# manifests for the Chromium family under /etc.
manifests=(
  ./etc/opt/chrome/native-messaging-hosts/dev.vantrel.host.json
  ./etc/chromium/native-messaging-hosts/dev.vantrel.host.json
  ./etc/opt/edge/native-messaging-hosts/dev.vantrel.host.json
  ./etc/brave/native-messaging-hosts/dev.vantrel.host.json
  ./usr/lib/mozilla/native-messaging-hosts/dev.vantrel.host.json
)
extension_version=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
  "$(dirname "$0")/../../browser-extension/manifest.json")
check_eq "package contents" "$(printf '%s\n' ./usr/bin/vantrel ./usr/bin/vantrel-browser-host \
  ./usr/bin/vantrel-link \
  ./usr/share/man/ja/man1/vantrel.1.gz \
  ./usr/share/applications/vantrel.desktop ./usr/share/bash-completion/completions/vantrel \
  ./usr/share/fish/vendor_completions.d/vantrel.fish ./usr/share/man/man1/vantrel.1.gz \
  ./usr/share/doc/vantrel/{copyright,changelog.gz,THIRD-PARTY-NOTICES} \
  ./usr/share/lintian/overrides/vantrel \
  ./usr/share/zsh/vendor-completions/_vantrel ./usr/share/vantrel/bookmarklet.html \
  "./usr/share/vantrel/vantrel-extension-$extension_version.zip" "${manifests[@]}" \
  ./usr/share/nemo/actions/vantrel-{copy,open}-web{,-folder}.nemo_action \
  ./usr/share/kio/servicemenus/vantrel-drive-link.desktop | sort)" \
  "$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"

# The extracted binary runs.
dpkg-deb -x "$deb" "$work/root"
help=$("$work/root/usr/bin/vantrel" --help)
check "the packaged binary runs --help" test $? -eq 0
check "the packaged binary prints its usage" grep -q '^usage: vantrel' <<<"$help"

for manifest in "${manifests[@]}"; do
  check "$manifest names /usr/bin/vantrel-browser-host" \
    grep -qF '"path": "/usr/bin/vantrel-browser-host"' "$work/root/$manifest"
done
for entry in "$work"/root/usr/share/nemo/actions/*.nemo_action \
  "$work/root/usr/share/kio/servicemenus/vantrel-drive-link.desktop"; do
  check "${entry#"$work/root"} starts /usr/bin/vantrel-link" \
    grep -q '^Exec="/usr/bin/vantrel-link" --\(copy\|open\)-web -- %[FP]$' "$entry"
done

# Debian's files: the copyright in the machine-readable format with vantrel's licence; the
# notices with the version and the copyright file of each library linked in statically, which
# Static-Built-Using names by source package and version; the manifests under /etc as
# conffiles; the programs stripped.
doc=$work/root/usr/share/doc/vantrel
check_eq "copyright: machine-readable" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$(head -n 1 "$doc/copyright")"
check "copyright: vantrel's authors and licence" \
  grep -qzF $'Files: *\nCopyright: 2026 The vantrel authors\nLicense: Expat\n' "$doc/copyright"
check "copyright: the MIT text" grep -qF ' Permission is hereby granted, free of charge' "$doc/copyright"
check "changelog.gz: an entry for this version" \
  bash -c 'gzip -dc "$0" | grep -q "^vantrel ($1) "' "$doc/changelog.gz" "$version"
# archive | its -dev package | name in the notices
static_libs=(
  "libsqlite3.a|libsqlite3-dev|SQLite"
  "libpcre2-8.a|libpcre2-dev|PCRE2"
  "libutf8proc.a|libutf8proc-dev|utf8proc"
  "libstdc++.a||GCC runtime (libstdc++, libgcc)"
)
static_built_using=$(field Static-Built-Using)
for row in "${static_libs[@]}"; do
  IFS='|' read -r archive dev name <<<"$row"
  [[ -n $dev ]] || dev=$(dpkg-query -S "$(readlink -f "$(c++ -print-file-name="$archive")")" | sed 's/:.*//')
  read -r dev_version source source_version < <(dpkg-query -W -f '${Version} ${source:Package} ${source:Version}\n' "$dev")
  check "notices: $name $dev_version" grep -qxF "$name $dev_version" "$doc/THIRD-PARTY-NOTICES"
  check "Static-Built-Using: $source (= $source_version)" grep -qF "$source (= $source_version)" <<<"$static_built_using"
  if [[ $archive != libstdc++.a ]]; then
    check "notices: $dev's copyright file" \
      grep -qF "$(sed -n 2p "/usr/share/doc/$dev/copyright")" "$doc/THIRD-PARTY-NOTICES"
  fi
done
check_eq "conffiles: the manifests under /etc" \
  "$(printf '%s\n' "${manifests[@]}" | sed -n 's|^\./etc/|/etc/|p' | sort)" \
  "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | sort)"
for program in vantrel vantrel-browser-host vantrel-link; do
  check "usr/bin/$program is stripped" \
    bash -c '! readelf -S "$0" | grep -q "\.symtab\|\.debug_"' "$work/root/usr/bin/$program"
done
# lintian: nothing but what its overrides give a reason for; with -I, no hardening missing.
lintian --no-cfg -I "$deb" >"$work/lintian.log" 2>/dev/null
check_eq "lintian: no errors or warnings" "" "$(grep '^[EW]: ' "$work/lintian.log")"
if [ "$HARDENING" = hardened ]; then
  check_eq "lintian: hardening complete" "" "$(grep 'hardening-' "$work/lintian.log")"
fi
check "lintian: every override says why" \
  awk '/^vantrel: / && prev !~ /^#/ && prev !~ /^vantrel: / { bad = 1 } { prev = $0 } END { exit bad }' \
  "$work/root/usr/share/lintian/overrides/vantrel"

# Maintainer scripts: after configure and after remove, the desktop database under /usr is
# refreshed; upgrades and a missing update-desktop-database are no failure.
mkdir -p "$work/control" "$work/fakebin"
dpkg-deb --control "$deb" "$work/control"
cat >"$work/fakebin/update-desktop-database" <<'FAKE'
#!/bin/sh
echo "$*" >>"$FAKE_LOG"
FAKE
chmod +x "$work/fakebin/update-desktop-database"
# script|argument|expected calls
scripts=(
  "postinst|configure|-q /usr/share/applications"
  "postrm|remove|-q /usr/share/applications"
  "postrm|purge|-q /usr/share/applications"
  "postrm|upgrade|"
)
for row in "${scripts[@]}"; do
  IFS='|' read -r script argument calls <<<"$row"
  rm -f "$work/calls"
  FAKE_LOG=$work/calls PATH=$work/fakebin:/usr/bin:/bin /bin/sh "$work/control/$script" "$argument"
  check_eq "$script $argument: status" 0 $?
  check_eq "$script $argument: refresh" "$calls" "$(cat "$work/calls" 2>/dev/null)"
done
check "postinst is executable" test -x "$work/control/postinst"
PATH=$work/empty /bin/sh "$work/control/postinst" configure
check_eq "postinst without update-desktop-database" 0 $?

finish
