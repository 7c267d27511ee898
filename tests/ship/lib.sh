# Helpers for the shell suites that check the installed tree, the packages and the link
# registration: checks that count and report, a closing summary, tools that must be present,
# and for a driver (scripts/test-macos), other suites run and counted as its own.
set -uo pipefail

_passed=0
_failed=0

# check NAME CONDITION...: runs the condition (a command) and counts it.
check() {
  local name=$1
  shift
  if "$@"; then
    _passed=$((_passed + 1))
  else
    _failed=$((_failed + 1))
    printf 'FAIL: %s\n' "$name" >&2
  fi
}

# check_eq NAME EXPECTED ACTUAL: counts an equality, showing both sides when they differ.
check_eq() {
  if [[ $2 == "$3" ]]; then
    _passed=$((_passed + 1))
  else
    _failed=$((_failed + 1))
    printf 'FAIL: %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3" >&2
  fi
}

# require_tools NAME...: a missing tool fails the suite at once; `scripts/install-deps test`
# installs every one of them.
require_tools() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    printf 'missing tools: %s (run scripts/install-deps test)\n' "${missing[*]}" >&2
    exit 1
  fi
}

# own_records BUILD_DIR RECORDS COMMAND...: runs a command that installs from the build
# (cmake --install, cpack) and moves the install_manifest.txt and install_record.txt that it
# writes into the build into the folder RECORDS, where cmake/uninstall.cmake reads them with
# VANTREL_BUILD_DIR=RECORDS. Those of a real `make install` from the build are put back as they
# were: a later `make uninstall` finds the user's install, never a test's. The suites that
# install take the build_install_manifest lock, so no two of them swap the files at once.
own_records() {
  local build=$1 records=$2 saved name status=0
  shift 2
  saved=$(mktemp -d) || return 1
  for name in install_manifest.txt install_record.txt; do
    [ ! -e "$build/$name" ] || mv -f "$build/$name" "$saved/$name"
  done
  "$@" || status=$?
  mkdir -p "$records"
  for name in install_manifest.txt install_record.txt; do
    rm -f "$records/$name"
    [ ! -e "$build/$name" ] || mv -f "$build/$name" "$records/$name"
    [ ! -e "$saved/$name" ] || mv -f "$saved/$name" "$build/$name"
  done
  rmdir "$saved"
  return "$status"
}

# stage_install BUILD_DIR PREFIX DESTDIR: `cmake --install` of the build into DESTDIR, its
# records in DESTDIR.records (own_records).
stage_install() {
  own_records "$1" "${3%/}.records" env DESTDIR="$3" cmake --install "$1" --prefix "$2" >/dev/null
}

# help_options BINARY: the long options that the binary's help lists, one a line, sorted (the
# commands of the file manager's entries below them are another program's).
help_options() {
  "$1" --help | sed '/^ファイルマネージャー/,$d' | grep -o -- '--[a-z][a-z-]*' | sort -u
}

# run_suite SCRIPT ARGS...: runs a suite with bash, its output passed on, and adds the count of
# its closing line to this one's. A suite that ends without its count (a missing tool, a crash)
# counts as one failure.
run_suite() {
  local log status=0 summary
  log=$(mktemp)
  bash "$@" | tee "$log" || status=$?
  summary=$(tail -n 1 "$log")
  rm -f "$log"
  if [[ $summary =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    _passed=$((_passed + BASH_REMATCH[1]))
    _failed=$((_failed + BASH_REMATCH[2]))
  else
    _failed=$((_failed + 1))
    printf 'FAIL: %s ended without its count (exit status %d)\n' "$1" "$status" >&2
  fi
}

# finish [LABEL]: the closing line, "N passed, M failed" (after "LABEL: "); fails when any did.
finish() {
  printf '%s%d passed, %d failed\n' "${1:+$1: }" "$_passed" "$_failed"
  ((_failed == 0))
}
