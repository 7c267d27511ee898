#!/usr/bin/env bash
# Installs the browser tests' npm packages (playwright-core, and addons-linter for the Firefox
# zip; as locked) into DEST, once per lock file: DEST/node_modules is reused while the lock is
# unchanged.
# Usage: setup.sh DEST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=$1
mkdir -p "$dest"
if [[ -d $dest/node_modules/playwright-core ]] && cmp -s "$here/package-lock.json" "$dest/package-lock.json"; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dest/"
cd "$dest"
npm ci --no-audit --no-fund --loglevel=error
