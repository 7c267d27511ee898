<#
.SYNOPSIS
  Removes what install.ps1 wrote for the current user: the program, the link's program
  (vantrel-link.exe), the browser host with its manifests, the extension zip and the
  bookmarklet's page in %LOCALAPPDATA%\Programs\vantrel, HKCU\Software\Classes\vantrel, the
  host's NativeMessagingHosts keys and the folder's entry in the user's PATH.
#>
$ErrorActionPreference = 'Stop'

$dir = Join-Path $env:LOCALAPPDATA 'Programs\vantrel'
$key = 'HKCU:\Software\Classes\vantrel'
if (Test-Path -LiteralPath $key) { Remove-Item -LiteralPath $key -Recurse -Force }
foreach ($browser in 'Google\Chrome', 'Chromium', 'Microsoft\Edge', 'Mozilla') {
  $hostKey = "HKCU:\Software\$browser\NativeMessagingHosts\dev.vantrel.host"
  if (Test-Path -LiteralPath $hostKey) { Remove-Item -LiteralPath $hostKey -Recurse -Force }
}

$environment = [Microsoft.Win32.Registry]::CurrentUser.CreateSubKey('Environment')
if ($environment.GetValueNames() -contains 'PATH') {
  $path = [string]$environment.GetValue('PATH', '', 'DoNotExpandEnvironmentNames')
  $kind = $environment.GetValueKind('PATH')
  $kept = @($path -split ';' | Where-Object { $_ -ne '' -and $_.TrimEnd('\') -ine $dir })
  if ($kept.Count -gt 0) {
    $environment.SetValue('PATH', $kept -join ';', $kind)
  } else {
    $environment.DeleteValue('PATH')
  }
}
$environment.Close()

$names = @('vantrel.exe', 'vantrel-link.exe', 'vantrel-browser-host.exe', 'dev.vantrel.host.json',
           'dev.vantrel.host.firefox.json', 'bookmarklet.html')
if (Test-Path -LiteralPath $dir) {
  $names += @(Get-ChildItem -LiteralPath $dir -Filter 'vantrel-extension-*.zip' | ForEach-Object { $_.Name })
}
foreach ($name in $names) {
  $file = Join-Path $dir $name
  if (Test-Path -LiteralPath $file) { Remove-Item -LiteralPath $file -Force }
}
if ((Test-Path -LiteralPath $dir) -and -not (Get-ChildItem -LiteralPath $dir -Force)) {
  Remove-Item -LiteralPath $dir -Force
}

Add-Type -Namespace Vantrel -Name Native -MemberDefinition @'
[DllImport("user32.dll", CharSet = CharSet.Unicode)]
public static extern System.IntPtr SendMessageTimeout(System.IntPtr hWnd, uint msg,
    System.UIntPtr wParam, string lParam, uint flags, uint timeout, out System.UIntPtr result);
'@
$ignored = [System.UIntPtr]::Zero
[Vantrel.Native]::SendMessageTimeout([System.IntPtr]0xffff, 0x1a, [System.UIntPtr]::Zero,
  'Environment', 2, 5000, [ref]$ignored) | Out-Null

Write-Output 'vantrel: removed'
