<#
.SYNOPSIS
  Removes the "vantrel:" link registration of the current user (written by install.ps1 or
  vantrel.reg) and the browser host's registration (written by install.ps1), with the
  manifest files it names.
#>
$ErrorActionPreference = 'Stop'
$key = 'HKCU:\Software\Classes\vantrel'
if (Test-Path $key) {
  Remove-Item -Path $key -Recurse -Force
  Write-Output 'vantrel: links are no longer registered'
} else {
  Write-Output 'vantrel: links were not registered'
}

$hostName = 'dev.vantrel.host'
$removed = $false
foreach ($parent in 'HKCU:\Software\Google\Chrome\NativeMessagingHosts',
                    'HKCU:\Software\Chromium\NativeMessagingHosts',
                    'HKCU:\Software\Microsoft\Edge\NativeMessagingHosts',
                    'HKCU:\Software\Mozilla\NativeMessagingHosts') {
  $key = Join-Path $parent $hostName
  if (-not (Test-Path $key)) { continue }
  $manifest = (Get-Item -Path $key).GetValue('')
  if ($manifest -and (Split-Path -Leaf $manifest) -like "$hostName*.json" -and
      (Test-Path -LiteralPath $manifest -PathType Leaf)) {
    Remove-Item -LiteralPath $manifest -Force
  }
  Remove-Item -Path $key -Recurse -Force
  $removed = $true
}
if ($removed) {
  Write-Output 'vantrel: the browser host is no longer registered'
} else {
  Write-Output 'vantrel: the browser host was not registered'
}
