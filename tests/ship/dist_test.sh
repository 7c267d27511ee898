#!/usr/bin/env bash
# `make dist` refuses a release without the stores' extension IDs, before it builds or removes
# anything: run on a copy of scripts/dist and CMakeLists.txt in a folder of its own (no build,
# no git), where a run that got past the check stops at the next step. With IDs, or with
# --development, it goes on.
# Usage: dist_test.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
SOURCE=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | VANTREL_EXTENSION_IDS (unset: -) | CMakeLists.txt's default | argument | refused
cases=(
  "no IDs anywhere|-|||yes"
  "an empty environment value|||yes|yes"
  "separators only|; , ||yes|yes"
  "IDs in the environment|abcdefghijklmnopabcdefghijklmnop||no|no"
  "IDs in CMakeLists.txt's default|-|abcdefghijklmnopabcdefghijklmnop;ponmlkjihgfedcbaponmlkjihgfedcba|no|no"
  "an empty environment value over CMakeLists.txt's IDs||abcdefghijklmnopabcdefghijklmnop|yes|yes"
  "a development build without IDs|-||--development|no"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name ids default argument refused <<<"$row"
  [[ $argument == --* ]] || argument=
  tree=$work/tree
  rm -rf "$tree" && mkdir -p "$tree/scripts" "$tree/build/dist"
  cp "$SOURCE/scripts/dist" "$tree/scripts/"
  sed "s/^set(VANTREL_EXTENSION_IDS \"[^\"]*\" CACHE STRING/set(VANTREL_EXTENSION_IDS \"$default\" CACHE STRING/" \
    "$SOURCE/CMakeLists.txt" >"$tree/CMakeLists.txt"
  echo earlier >"$tree/build/dist/earlier"
  env=(-u VANTREL_EXTENSION_IDS)
  [ "$ids" = - ] || env=(VANTREL_EXTENSION_IDS="$ids")
  status=0
  err=$(cd "$tree" && env "${env[@]}" PATH=/usr/bin:/bin GIT_CEILING_DIRECTORIES="$work" \
    bash scripts/dist $argument 2>&1 >/dev/null) || status=$?
  check "$name: fails (refused, or stopped outside a clone)" test "$status" -ne 0
  if [ "$refused" = yes ]; then
    check "$name: refused for the missing IDs" grep -q 'no store IDs of the extension' <<<"$err"
    check "$name: the earlier build/dist stays" test -f "$tree/build/dist/earlier"
  else
    check "$name: not refused" bash -c '! grep -q "no store IDs" <<<"$0"' "$err"
  fi
done
check "usage error for an unknown argument" \
  bash -c '(cd "$0" && bash scripts/dist --release 2>/dev/null); test $? -eq 2' "$work/tree"
finish
