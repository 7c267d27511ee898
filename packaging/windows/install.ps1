<#
.SYNOPSIS
  Registers vantrel as the handler of "vantrel:" links for the current user.
.DESCRIPTION
  Writes HKCU\Software\Classes\vantrel: a URL protocol whose open command is the vantrel
  executable followed by the link, quoted, as its one argument. Needs no administrator rights.
  Run again after moving vantrel.exe; uninstall.ps1 removes the registration.
.PARAMETER Exe
  The full path of vantrel.exe. Default: the vantrel.exe found on PATH, else the one beside
  this script, else C:\Program Files\vantrel\bin\vantrel.exe.
.EXAMPLE
  powershell -ExecutionPolicy Bypass -File install.ps1 -Exe "C:\Tools\vantrel.exe"
#>
param([string]$Exe)
$ErrorActionPreference = 'Stop'

if (-not $Exe) {
  $found = Get-Command vantrel.exe -CommandType Application -ErrorAction SilentlyContinue |
    Select-Object -First 1
  $candidates = @()
  if ($found) { $candidates += $found.Source }
  $candidates += (Join-Path $PSScriptRoot 'vantrel.exe')
  $candidates += 'C:\Program Files\vantrel\bin\vantrel.exe'
  $Exe = $candidates | Where-Object { Test-Path -LiteralPath $_ -PathType Leaf } |
    Select-Object -First 1
  if (-not $Exe) { throw 'vantrel.exe not found: pass its path with -Exe' }
}
$Exe = (Resolve-Path -LiteralPath $Exe).Path
if ($Exe.Contains('"')) { throw "a path with a double quote cannot be registered: $Exe" }

$key = 'HKCU:\Software\Classes\vantrel'
New-Item -Path $key -Force | Out-Null
Set-Item -Path $key -Value 'URL:vantrel Protocol'
New-ItemProperty -Path $key -Name 'URL Protocol' -Value '' -PropertyType String -Force | Out-Null
New-Item -Path "$key\DefaultIcon" -Force | Out-Null
Set-Item -Path "$key\DefaultIcon" -Value ('"{0}",0' -f $Exe)
New-Item -Path "$key\shell\open\command" -Force | Out-Null
# The executable and the link each in double quotes: the link stays one argument.
Set-Item -Path "$key\shell\open\command" -Value ('"{0}" "%1"' -f $Exe)

Write-Output "vantrel: links now open with $Exe"
