#!/usr/bin/env bash
# The Windows install scripts, read here (PowerShell does not run on this system, nor under
# Wine): uninstall.ps1 removes a registry key only when its value is the one install.ps1 wrote
# (its table of owned keys is install.ps1's rows), and covers every key install.ps1 writes;
# neither script hands a path to a cmdlet's -Path, which reads [ ] * ? as a pattern.
# Usage: windows_scripts_test.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
scripts=$1/packaging/windows

# install.ps1's rows: key, value name, data ('' names the default value).
install_rows=$(tr -d '\r' <"$scripts/install.ps1" |
  sed -n "s/^  @('\([^']*\)', '\([^']*\)', '\([^']*\)'),\{0,1\}\$/\1\t\2\t\3/p")
# uninstall.ps1's owned keys: the key compared, its default value's data, the key removed.
owned_rows=$(tr -d '\r' <"$scripts/uninstall.ps1" |
  sed -n "s/^  @('\([^']*\)', '\([^']*\)', '\([^']*\)'),\{0,1\}\$/\1\t\2\t\3/p")
check "install.ps1 has registry rows" test -n "$install_rows"
check "uninstall.ps1 has owned keys" test -n "$owned_rows"
while IFS=$'\t' read -r key data removed; do
  check "uninstall.ps1 compares $key with the data install.ps1 writes" \
    grep -qxF "$key"$'\t\t'"$data" <<<"$install_rows"
  check "uninstall.ps1 removes $removed, which holds $key" \
    test "$key" = "$removed" -o "${key#"$removed"\\}" != "$key"
done <<<"$owned_rows"
while IFS=$'\t' read -r key _ _; do
  covered=no
  while IFS=$'\t' read -r _ _ removed; do
    [[ $key == "$removed" || $key == "$removed\\"* ]] && covered=yes
  done <<<"$owned_rows"
  check_eq "uninstall.ps1 removes what install.ps1 writes at $key" yes "$covered"
done <<<"$install_rows"

# Every cmdlet that takes a path gets it with -LiteralPath.
for script in install.ps1 uninstall.ps1; do
  check_eq "$script: paths only with -LiteralPath" "" \
    "$(tr -d '\r' <"$scripts/$script" |
      grep -nE '\b(Remove-Item|Copy-Item|Move-Item|New-Item|Get-ChildItem|Get-Item|Test-Path|Resolve-Path|Set-Content|Get-Content|Out-File)\b' |
      grep -v -- '-LiteralPath')"
done

finish
