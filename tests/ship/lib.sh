# Helpers for the shell suites that check the installed tree, the package and the link
# registration: checks that count and report, a closing summary, tools that must be present.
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

finish() {
  printf '%d passed, %d failed\n' "$_passed" "$_failed"
  ((_failed == 0))
}
