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

# stage_install BUILD_DIR PREFIX DESTDIR: `cmake --install` of the build into DESTDIR.
stage_install() {
  DESTDIR=$3 cmake --install "$1" --prefix "$2" >/dev/null
}

# help_options BINARY: the long options that the binary's help lists, one a line, sorted.
help_options() {
  "$1" --help | grep -o -- '--[a-z][a-z-]*' | sort -u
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
