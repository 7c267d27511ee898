#!/usr/bin/env bash
# The macOS build's binaries, without a Mac: the universal vantrel, vantrel-browser-host and
# vantrel-link pass scripts/check-macos-binary (slices, libraries, minimum version, code
# signatures matching the content, every undefined symbol exported by libSystem), and that check
# fails on small binaries made to break each rule; the unit tests are linked for Apple silicon.
# Usage: macos_binary_test.sh SOURCE_DIR MACOS_BUILD_DIR (what scripts/build-macos --tests made)
source "$(dirname "$0")/lib.sh"
SOURCE=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)
require_tools python3
ZIG=$BUILD/zig/zig
TBD=$BUILD/zig/lib/libc/darwin/libSystem.11.tbd
export ZIG_GLOBAL_CACHE_DIR=$BUILD/zig-cache
export ZIG_LOCAL_CACHE_DIR=$BUILD/zig-cache/local
lipo=$(command -v llvm-lipo || ls /usr/lib/llvm-*/bin/llvm-lipo | sort -V | tail -n 1)

check "the unit tests are an arm64 Mach-O executable" \
  test "$("$lipo" -archs "$BUILD/arm64/tests/unit_tests" 2>/dev/null | tr -d ' ')" = arm64

for program in vantrel vantrel-browser-host vantrel-link; do
  check "the universal $program passes check-macos-binary" \
    "$SOURCE/scripts/check-macos-binary" "$BUILD/$program" "$TBD"
done

# Binaries that break one rule each, and a good one, built with the build's own Zig.
fixtures=$BUILD/check-fixtures
rm -rf "$fixtures"
mkdir -p "$fixtures"
printf '#include <stdio.h>\nint main(void) { return puts("x") < 0; }\n' >"$fixtures/main.c"
printf 'int extra(void) { return 1; }\n' >"$fixtures/extra.c"
printf 'int extra(void);\nint main(void) { return extra(); }\n' >"$fixtures/uses_extra.c"
cc_for() { "$ZIG" cc -target "$1" -O2 "${@:2}"; }
(
  set -e
  cd "$fixtures"
  pad=-Wl,-headerpad_max_install_names  # room for the signature's load command, as CMake links
  cc_for aarch64-macos.11.0 main.c -o main-arm64
  cc_for x86_64-macos.11.0 main.c $pad -o main-x86_64-unsigned
  cc_for x86_64-macos.12.0 main.c $pad -o main-x86_64-12-unsigned
  cc_for aarch64-macos.11.0 -shared extra.c -o libextra.dylib -Wl,-install_name,@rpath/libextra.dylib
  cc_for aarch64-macos.11.0 uses_extra.c -L. -lextra -o uses-extra-arm64
  for name in main-x86_64 main-x86_64-12; do
    "$SOURCE/scripts/macho-codesign" sign $name-unsigned $name
  done
  # One byte of the signed x86_64 slice changed after signing.
  python3 - <<'PY'
import struct
data = bytearray(open("main-x86_64", "rb").read())
offset, ncmds = 32, struct.unpack_from("<I", data, 16)[0]
for _ in range(ncmds):
    cmd, size = struct.unpack_from("<II", data, offset)
    if cmd == 0x1D:  # LC_CODE_SIGNATURE
        data[struct.unpack_from("<I", data, offset + 8)[0] - 1] ^= 0xFF
    offset += size
open("main-x86_64-changed", "wb").write(data)
PY
  "$lipo" -create main-arm64 main-x86_64 -output good
  "$lipo" -create main-arm64 main-x86_64-12 -output x86_64-needs-12
  "$lipo" -create uses-extra-arm64 main-x86_64 -output arm64-needs-extra
  "$lipo" -create main-arm64 main-x86_64-unsigned -output x86_64-unsigned
  "$lipo" -create main-arm64 main-x86_64-changed -output x86_64-changed
)
check_eq "the check's fixtures build" 0 $?

# fixture|what the check must say (empty: it must pass)
cases=(
  "good|"
  "main-arm64|FAIL .*a universal (fat) Mach-O file"
  "x86_64-needs-12|FAIL x86_64: built for macOS 12.0 or later"
  "arm64-needs-extra|FAIL arm64: loads only /usr/lib/libSystem.B.dylib"
  "arm64-needs-extra|FAIL arm64: libSystem exports all .*; not: _extra"
  "x86_64-unsigned|FAIL x86_64: carries a code signature"
  "x86_64-changed|FAIL the code signatures match the content: .*does not match"
)
for row in "${cases[@]}"; do
  fixture=${row%%|*} expected=${row#*|}
  status=0
  out=$("$SOURCE/scripts/check-macos-binary" "$fixtures/$fixture" "$TBD" 2>&1) || status=$?
  if [ -z "$expected" ]; then
    check "check-macos-binary passes $fixture" test "$status" -eq 0
  else
    check "check-macos-binary fails $fixture: $expected" \
      bash -c '[ "$1" -ne 0 ] && grep -q -- "$2" <<<"$3"' _ "$status" "$expected" "$out"
  fi
done
finish
