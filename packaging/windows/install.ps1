<#
.SYNOPSIS
  Registers vantrel as the handler of "vantrel:" links and its browser host for the current
  user.
.DESCRIPTION
  Writes HKCU\Software\Classes\vantrel: a URL protocol whose open command is the vantrel
  executable followed by the link, quoted, as its one argument. When
  vantrel-browser-host.exe lies beside vantrel.exe, also writes the native-messaging manifest
  dev.vantrel.host.json beside it (from browser-host\chromium.json.in and firefox.json.in next
  to this script, or the packaging\browser-host folder of a source tree) and registers it for
  Chrome (which Brave also reads), Chromium, Edge and Firefox under
  HKCU\Software\...\NativeMessagingHosts\dev.vantrel.host. Needs no administrator rights.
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

# --- The browser host -------------------------------------------------------------------------
$hostName = 'dev.vantrel.host'
$hostExe = Join-Path (Split-Path -Parent $Exe) 'vantrel-browser-host.exe'
if (-not (Test-Path -LiteralPath $hostExe -PathType Leaf)) {
  Write-Output "vantrel-browser-host.exe is not beside ${Exe}; the browser host is not registered"
  exit 0
}
$templates = @((Join-Path $PSScriptRoot 'browser-host'),
               (Join-Path $PSScriptRoot '..\browser-host')) |
  Where-Object { Test-Path -LiteralPath (Join-Path $_ 'chromium.json.in') } | Select-Object -First 1
if (-not $templates) { throw 'browser-host\chromium.json.in not found beside this script' }

# The path inside a JSON string: each backslash and double quote preceded by a backslash.
$hostJson = $hostExe.Replace('\', '\\').Replace('"', '\"')
$hostDir = Split-Path -Parent $hostExe
$utf8 = New-Object System.Text.UTF8Encoding($false)
$manifests = @{}
foreach ($kind in 'chromium', 'firefox') {
  $text = [System.IO.File]::ReadAllText((Join-Path $templates "$kind.json.in"), $utf8)
  $file = Join-Path $hostDir "$hostName.$kind.json"
  if ($kind -eq 'chromium') { $file = Join-Path $hostDir "$hostName.json" }
  [System.IO.File]::WriteAllText($file, $text.Replace('@VANTREL_HOST_PATH@', $hostJson), $utf8)
  $manifests[$kind] = $file
}
$keys = @(
  @('HKCU:\Software\Google\Chrome\NativeMessagingHosts', 'chromium'),
  @('HKCU:\Software\Chromium\NativeMessagingHosts', 'chromium'),
  @('HKCU:\Software\Microsoft\Edge\NativeMessagingHosts', 'chromium'),
  @('HKCU:\Software\Mozilla\NativeMessagingHosts', 'firefox')
)
foreach ($entry in $keys) {
  $key = Join-Path $entry[0] $hostName
  New-Item -Path $key -Force | Out-Null
  Set-Item -Path $key -Value $manifests[$entry[1]]
}
Write-Output "vantrel: the browser extension now reaches $hostExe"
