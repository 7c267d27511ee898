<#
.SYNOPSIS
  Installs vantrel for the current user from the portable zip: the same files and registry
  values as the MSI, without administrator rights.
.DESCRIPTION
  Writes exactly what vantrel-<version>-x64.msi writes (keep the two in step):
  - %LOCALAPPDATA%\Programs\vantrel\vantrel.exe;
  - HKCU\Software\Classes\vantrel: default value "URL:vantrel", "URL Protocol" = "",
    DefaultIcon = "<exe>",0 and shell\open\command = "<exe>" "%1" (the link quoted, so that
    it stays one argument);
  - the folder, with a trailing backslash, appended to the user's PATH (HKCU\Environment);
  - the browser host: vantrel-browser-host.exe beside vantrel.exe, its native-messaging
    manifests dev.vantrel.host.json (Chrome, Chromium, Edge; Brave reads Chrome's) and
    dev.vantrel.host.firefox.json (Firefox), each naming the host by its file name (Windows
    reads that beside the manifest), and
    HKCU\Software\{Google\Chrome,Chromium,Microsoft\Edge,Mozilla}\NativeMessagingHosts\dev.vantrel.host
    with the manifest's path as default value.
  uninstall.ps1 removes all of it again.
.PARAMETER Exe
  The vantrel.exe to install. Default: the one beside this script. vantrel-browser-host.exe
  and the manifest templates (browser-host\*.json.in) are taken from beside this script.
.EXAMPLE
  powershell -ExecutionPolicy Bypass -File install.ps1
#>
param([string]$Exe = (Join-Path $PSScriptRoot 'vantrel.exe'))
$ErrorActionPreference = 'Stop'

$dir = Join-Path $env:LOCALAPPDATA 'Programs\vantrel'
$target = Join-Path $dir 'vantrel.exe'
New-Item -ItemType Directory -Path $dir -Force | Out-Null
Copy-Item -LiteralPath $Exe -Destination $target -Force

$key = 'HKCU:\Software\Classes\vantrel'
New-Item -Path $key -Force | Out-Null
Set-Item -Path $key -Value 'URL:vantrel'
New-ItemProperty -Path $key -Name 'URL Protocol' -Value '' -PropertyType String -Force | Out-Null
New-Item -Path "$key\DefaultIcon" -Force | Out-Null
Set-Item -Path "$key\DefaultIcon" -Value ('"{0}",0' -f $target)
New-Item -Path "$key\shell\open\command" -Force | Out-Null
Set-Item -Path "$key\shell\open\command" -Value ('"{0}" "%1"' -f $target)

# The browser host and its manifests: the templates with the host's file name as its path.
$hostName = 'dev.vantrel.host'
Copy-Item -LiteralPath (Join-Path $PSScriptRoot 'vantrel-browser-host.exe') -Destination $dir -Force
$utf8 = New-Object System.Text.UTF8Encoding($false)
$manifests = @{ 'chromium' = "$hostName.json"; 'firefox' = "$hostName.firefox.json" }
foreach ($kind in $manifests.Keys) {
  $template = Join-Path $PSScriptRoot "browser-host\$kind.json.in"
  $text = [System.IO.File]::ReadAllText($template, $utf8)
  $text = $text.Replace('@VANTREL_HOST_PATH@', 'vantrel-browser-host.exe')
  [System.IO.File]::WriteAllText((Join-Path $dir $manifests[$kind]), $text, $utf8)
}
foreach ($entry in @(@('Google\Chrome', 'chromium'), @('Chromium', 'chromium'),
                     @('Microsoft\Edge', 'chromium'), @('Mozilla', 'firefox'))) {
  $hostKey = "HKCU:\Software\$($entry[0])\NativeMessagingHosts\$hostName"
  New-Item -Path $hostKey -Force | Out-Null
  Set-Item -Path $hostKey -Value (Join-Path $dir $manifests[$entry[1]])
}

# The user's PATH as stored: %NAME% parts stay unexpanded and the value keeps its kind.
$entry = "$dir\"
$environment = [Microsoft.Win32.Registry]::CurrentUser.CreateSubKey('Environment')
$path = [string]$environment.GetValue('PATH', '', 'DoNotExpandEnvironmentNames')
$kind = if ($environment.GetValueNames() -contains 'PATH') {
  $environment.GetValueKind('PATH')
} else {
  [Microsoft.Win32.RegistryValueKind]::String
}
$entries = @($path -split ';' | Where-Object { $_ -ne '' })
if (-not ($entries | Where-Object { $_.TrimEnd('\') -ieq $dir })) {
  $environment.SetValue('PATH', ($entries + $entry) -join ';', $kind)
}
$environment.Close()

# Tells running programs (Explorer) that the environment changed, as the installer does.
Add-Type -Namespace Vantrel -Name Native -MemberDefinition @'
[DllImport("user32.dll", CharSet = CharSet.Unicode)]
public static extern System.IntPtr SendMessageTimeout(System.IntPtr hWnd, uint msg,
    System.UIntPtr wParam, string lParam, uint flags, uint timeout, out System.UIntPtr result);
'@
$ignored = [System.UIntPtr]::Zero
[Vantrel.Native]::SendMessageTimeout([System.IntPtr]0xffff, 0x1a, [System.UIntPtr]::Zero,
  'Environment', 2, 5000, [ref]$ignored) | Out-Null

Write-Output "vantrel: installed in $dir; vantrel: links open with it"
