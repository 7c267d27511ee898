<#
.SYNOPSIS
  Removes the "vantrel:" link registration of the current user (written by install.ps1 or
  vantrel.reg).
#>
$ErrorActionPreference = 'Stop'
$key = 'HKCU:\Software\Classes\vantrel'
if (Test-Path $key) {
  Remove-Item -Path $key -Recurse -Force
  Write-Output 'vantrel: links are no longer registered'
} else {
  Write-Output 'vantrel: links were not registered'
}
