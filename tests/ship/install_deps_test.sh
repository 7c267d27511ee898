#!/usr/bin/env bash
# scripts/install-deps for each kind of build, against fake dpkg-query, apt-get, sudo and id
# that record what they were asked: only the missing packages are installed, both apt calls
# wait for the dpkg lock, Node.js and npm are asked for by command, the user is not root or is,
# an unknown kind is refused, and a system without apt gets a list instead.
# Usage: install_deps_test.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
SOURCE=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fakes=$work/fakes
mkdir -p "$fakes" "$work/tools"
# dpkg-query -W -f=FORMAT PACKAGE: "installed" for the packages listed in $FAKE_INSTALLED
# ("all": every one).
cat >"$fakes/dpkg-query" <<'SH'
#!/bin/bash
for pkg in $FAKE_INSTALLED; do
  [[ $pkg == all || $pkg == "${!#}" ]] && { printf installed; exit 0; }
done
exit 1
SH
cat >"$fakes/apt-get" <<'SH'
#!/bin/bash
printf 'apt-get %s\n' "$*" >>"$FAKE_LOG"
SH
cat >"$fakes/sudo" <<'SH'
#!/bin/bash
printf 'sudo\n' >>"$FAKE_LOG"
exec "$@"
SH
printf '#!/bin/bash\nprintf "%%s\\n" "$FAKE_UID"\n' >"$fakes/id"
chmod +x "$fakes"/*
ln -s "$(command -v cat)" "$work/tools/cat"
# Commands the script looks for by name, each in a folder of its own to put on PATH or not.
for command in node npm; do
  mkdir "$work/$command"
  printf '#!/bin/bash\n' >"$work/$command/$command"
  chmod +x "$work/$command/$command"
done

# run TARGET INSTALLED UID PATH_DIRS: runs the script with that PATH; its standard error in
# $work/err, the fakes' record in $work/log, its status echoed.
run() {
  rm -f "$work/log"
  env -i "PATH=$4:$work/tools" "FAKE_INSTALLED=$2" "FAKE_UID=$3" "FAKE_LOG=$work/log" \
    "$BASH" "$SOURCE/scripts/install-deps" ${1:+"$1"} >"$work/out" 2>"$work/err"
  echo $?
}
# installed: the packages the last run asked apt-get to install, one a line.
installed() {
  sed -n 's/^apt-get install .* --no-install-recommends //p' "$work/log" 2>/dev/null | tr ' ' '\n'
}
# has PACKAGE / lacks PACKAGE: whether standard input holds the line.
has() { grep -qxF "$1"; }
lacks() { ! grep -qxF "$1"; }

# With nothing there, every kind installs its packages, and both apt calls wait for the lock.
for target in "" build test windows macos; do
  name=${target:-default}
  check_eq "$name: exits 0" 0 "$(run "$target" "" 0 "$fakes")"
  check_eq "$name: updates, then installs, each waiting for the dpkg lock" \
    $'update waits\ninstall waits' \
    "$(awk '{ print $2 == "-o" ? $4 : $2,
                    index($0, " -o DPkg::Lock::Timeout=600 ") ? "waits" : "does not wait" }' \
      "$work/log")"
  check "$name: installs something" test -n "$(installed)"
  check "$name: says what it installs" grep -q "^install-deps: installing " "$work/err"
  check_eq "$name: no sudo as root" "" "$(grep -x sudo "$work/log")"
  check_eq "$name: nothing installed once all is there" "0|" \
    "$(run "$target" all 0 "$fakes")|$(cat "$work/log" 2>/dev/null)"
done
check_eq "the default is the native build" "$(run "" "" 0 "$fakes"; installed)" \
  "$(run build "" 0 "$fakes"; installed)"
build_packages=$(run build "" 0 "$fakes" >/dev/null; installed)
test_packages=$(run test "" 0 "$fakes" >/dev/null; installed)
check "the tests' packages include the build's" \
  test -z "$(comm -23 <(sort <<<"$build_packages") <(sort <<<"$test_packages"))"

# Node.js and npm by command: asked for only where missing, and only by the kinds that use them.
# kind|commands on PATH|packages it must ask for|packages it must not ask for
by_command=(
  "test||nodejs npm|"
  "test|node|npm|nodejs"
  "test|node npm||nodejs npm"
  "windows||npm|nodejs"
  "windows|npm||npm"
  "macos||npm|nodejs"
  "macos|npm||npm"
  "build||libsqlite3-dev|nodejs npm"
)
for row in "${by_command[@]}"; do
  IFS='|' read -r target commands wanted unwanted <<<"$row"
  path=$fakes
  for command in $commands; do path+=":$work/$command"; done
  run "$target" "" 0 "$path" >/dev/null
  packages=$(installed)
  for pkg in $wanted; do
    check "$target with ${commands:-no node or npm}: asks for $pkg" has "$pkg" <<<"$packages"
  done
  for pkg in $unwanted; do
    check "$target with ${commands:-no node or npm}: leaves $pkg" lacks "$pkg" <<<"$packages"
  done
done
check_eq "only the missing packages" "clang" \
  "$(run test "$(grep -vx clang <<<"$test_packages")" 0 "$fakes" >/dev/null; installed)"

check_eq "not root: exits 0" 0 "$(run macos "" 1000 "$fakes")"
check_eq "not root: both apt calls through sudo" 2 "$(grep -cx sudo "$work/log")"

check_eq "an unknown kind: exits 2" 2 "$(run --test "" 0 "$fakes")"
check "an unknown kind: the usage" grep -q "^usage: scripts/install-deps " "$work/err"
check "an unknown kind: nothing installed" test ! -e "$work/log"

# Without dpkg-query and apt-get: what to install, and nothing run.
# kind|what the list says
no_apt=(
  "build|brew install cmake ninja"
  "test|vcpkg install sqlite3"
  "windows|install g++-mingw-w64-x86-64-posix wine wine64"
  "macos|install cmake ninja-build llvm"
)
for row in "${no_apt[@]}"; do
  IFS='|' read -r target says <<<"$row"
  check_eq "no apt, $target: exits 0" 0 "$(run "$target" "" 0 "$work/npm")"
  check "no apt, $target: nothing run" test ! -e "$work/log"
  check "no apt, $target: says what to install" grep -qF "$says" "$work/err"
done
finish
