#!/usr/bin/env bash
# lib.sh's driver side, as scripts/test-macos uses it: a driver that runs small suites with
# run_suite passes their output on and ends with the sum of their counts; a suite that stops
# before its count, or never prints one, counts as a failure and makes the driver fail. And
# own_records, which keeps a test's install records out of the build.
# Usage: lib_test.sh
source "$(dirname "$0")/lib.sh"
lib=$(cd "$(dirname "$0")" && pwd)/lib.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The suites: each checks twice, or stops on a missing tool, or says nothing.
write_suite() { printf 'source %q\n%s\n' "$lib" "$2" >"$work/$1.sh"; }
write_suite pass $'echo "pass: output"\ncheck one true\ncheck two true\nfinish'
write_suite fail $'check one true\ncheck two false\nfinish'
write_suite crash $'check one true\nrequire_tools vantrel-no-such-tool\nfinish'
write_suite silent 'exit 0'

# suites run|the driver's last line|its status
cases=(
  "pass pass|driver: 4 passed, 0 failed|0"
  "pass fail|driver: 3 passed, 1 failed|1"
  "pass crash|driver: 2 passed, 1 failed|1"
  "silent|driver: 0 passed, 1 failed|1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r suites last status <<<"$row"
  {
    printf 'source %q\n' "$lib"
    for name in $suites; do printf 'run_suite %q\n' "$work/$name.sh"; done
    echo 'finish driver'
  } >"$work/driver.sh"
  actual_status=0
  bash "$work/driver.sh" >"$work/out" 2>"$work/err" || actual_status=$?
  check_eq "$suites: the driver's last line" "$last" "$(tail -n 1 "$work/out")"
  check_eq "$suites: the driver's status" "$status" "$actual_status"
  case $suites in
    *pass*) check "$suites: a suite's output passed on" grep -qx "pass: output" "$work/out" ;;
  esac
  case $suites in
    *crash* | *silent*)
      check "$suites: names the suite without a count" \
        grep -q "^FAIL: .*ended without its count" "$work/err"
      ;;
  esac
done

# own_records: what a command writes into the build goes to the records folder; the build's own
# files (a real install's) come back, whether the command succeeds or fails.
build=$work/build
for status in 0 3; do
  rm -rf "$build" "$work/records"
  mkdir -p "$build"
  echo real-manifest >"$build/install_manifest.txt"
  echo real-record >"$build/install_record.txt"
  actual_status=0
  own_records "$build" "$work/records" bash -c 'echo test-manifest >"$1/install_manifest.txt"
    echo test-record >"$1/install_record.txt"; exit "$2"' _ "$build" "$status" || actual_status=$?
  check_eq "own_records, status $status: the command's status" "$status" "$actual_status"
  check_eq "own_records, status $status: the build's files as they were" \
    "real-manifest real-record" "$(cat "$build/install_manifest.txt" "$build/install_record.txt" | tr '\n' ' ' | sed 's/ $//')"
  check_eq "own_records, status $status: the command's files in the records folder" \
    "test-manifest test-record" "$(cat "$work/records/install_manifest.txt" "$work/records/install_record.txt" | tr '\n' ' ' | sed 's/ $//')"
done
rm "$build"/*
own_records "$build" "$work/records" true
check_eq "own_records: a build without records stays without" "" "$(ls -A "$build")"
finish
