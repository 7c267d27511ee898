<#
.SYNOPSIS
  Installs vantrel for the current user from the portable zip or from a build: the same files
  and registry values as the MSI, without administrator rights.
.DESCRIPTION
  Writes exactly what vantrel-<version>-x64.msi writes (vantrel.wxs; keep the two in step):
  - into %LOCALAPPDATA%\Programs\vantrel: vantrel.exe; vantrel-link.exe, which opens
    "vantrel:" links without a console window and shows a failure in a message box;
    vantrel-browser-host.exe with its native-messaging manifests dev.vantrel.host.json
    (Chrome, Chromium, Edge; Brave reads Chrome's) and dev.vantrel.host.firefox.json
    (Firefox), each naming the host by its file name (Windows reads that beside the
    manifest); the browser extension's zip and the bookmarklet's page (bookmarklet.html);
  - HKCU\Software\Classes\vantrel: default value "URL:vantrel", "URL Protocol" = "",
    DefaultIcon = "<vantrel-link.exe>",0 and shell\open\command = "<vantrel-link.exe>" -- "%1"
    ("--" ends the options, so that nothing in a link ever becomes one);
  - Explorer's two verbs, "Google ドライブのリンクをコピー" (--copy-web) and "ブラウザで開く"
    (--open-web), under HKCU\Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink
    and \Vantrel.OpenWeb for files and folders (command "<vantrel-link.exe>" --copy-web -- "%1")
    and under HKCU\Software\Classes\Directory\Background\shell\... for the open folder ("%V"),
    each with Icon = "<vantrel-link.exe>",0 and MultiSelectModel = Player;
  - HKCU\Software\{Google\Chrome,Chromium,Microsoft\Edge,Mozilla}\NativeMessagingHosts\dev.vantrel.host
    with the manifest's path as default value;
  - the folder, with a trailing backslash, appended to the user's PATH (HKCU\Environment).
  It changes nothing until every input is found and readable and every file it replaces can be
  replaced (a browser running the host holds vantrel-browser-host.exe open): then it says what
  is wrong and ends with status 1. uninstall.ps1 removes all of it again.
  This file is UTF-8 with a byte order mark: without it Windows PowerShell 5.1 would read the
  Japanese labels in the system's ANSI code page.
.PARAMETER Exe
  The vantrel.exe to install. Default: the one beside this script (the zip's layout).
.PARAMETER Link
  vantrel-link.exe. Default: beside Exe, where the build puts it.
.PARAMETER BrowserHost
  vantrel-browser-host.exe. Default: beside Exe, where the build puts it.
.PARAMETER Templates
  The folder of the host's manifest templates (chromium.json.in, firefox.json.in). Default:
  browser-host beside this script (the zip), else packaging\browser-host of the source tree.
.PARAMETER ExtensionZip
  The browser extension's zip. Default: vantrel-extension-*.zip beside this script, else
  beside Exe (the build makes it there).
.PARAMETER Bookmarklet
  The bookmarklet's page. Default: bookmarklet.html beside this script, else
  bookmarklet\install.html of the source tree.
.EXAMPLE
  powershell -ExecutionPolicy Bypass -File install.ps1
.EXAMPLE
  powershell -ExecutionPolicy Bypass -File packaging\windows\install.ps1 -Exe build\release\vantrel.exe
#>
param(
  [string]$Exe = (Join-Path $PSScriptRoot 'vantrel.exe'),
  [string]$Link = '',
  [string]$BrowserHost = '',
  [string]$Templates = '',
  [string]$ExtensionZip = '',
  [string]$Bookmarklet = ''
)
$ErrorActionPreference = 'Stop'
function Fail([string]$message) {
  [Console]::Error.WriteLine("install.ps1: $message")
  exit 1
}
# The first of the candidates that is an existing file, as a full path; '' when none is.
function Find-File([string[]]$candidates) {
  foreach ($candidate in $candidates) {
    if ($candidate -and (Test-Path -LiteralPath $candidate -PathType Leaf)) {
      return (Resolve-Path -LiteralPath $candidate).ProviderPath
    }
  }
  return ''
}
function Find-Zip([string[]]$folders) {
  foreach ($folder in $folders) {
    if ($folder -and (Test-Path -LiteralPath $folder -PathType Container)) {
      $zip = Get-ChildItem -LiteralPath $folder -Filter 'vantrel-extension-*.zip' | Select-Object -First 1
      if ($zip) { return $zip.FullName }
    }
  }
  return ''
}

# 1. Every input, found and read before anything changes.
$source = Join-Path $PSScriptRoot '..\..'
$exeDir = if (Test-Path -LiteralPath $Exe -PathType Leaf) { Split-Path -Parent (Resolve-Path -LiteralPath $Exe).ProviderPath } else { '' }
$templateDirs = if ($Templates) { @($Templates) } else {
  @((Join-Path $PSScriptRoot 'browser-host'), (Join-Path $source 'packaging\browser-host'))
}
$inputs = [ordered]@{
  'vantrel.exe' = Find-File @($Exe)
  'vantrel-link.exe' = Find-File $(if ($Link) { @($Link) } else {
      @($(if ($exeDir) { Join-Path $exeDir 'vantrel-link.exe' }), (Join-Path $PSScriptRoot 'vantrel-link.exe')) })
  'vantrel-browser-host.exe' = Find-File $(if ($BrowserHost) { @($BrowserHost) } else {
      @($(if ($exeDir) { Join-Path $exeDir 'vantrel-browser-host.exe' }), (Join-Path $PSScriptRoot 'vantrel-browser-host.exe')) })
  'chromium.json.in' = Find-File @($templateDirs | ForEach-Object { Join-Path $_ 'chromium.json.in' })
  'firefox.json.in' = Find-File @($templateDirs | ForEach-Object { Join-Path $_ 'firefox.json.in' })
  'vantrel-extension-*.zip' = $(if ($ExtensionZip) { Find-File @($ExtensionZip) } else { Find-Zip @($PSScriptRoot, $exeDir) })
  'bookmarklet.html' = Find-File $(if ($Bookmarklet) { @($Bookmarklet) } else {
      @((Join-Path $PSScriptRoot 'bookmarklet.html'), (Join-Path $source 'bookmarklet\install.html')) })
}
$missing = @($inputs.Keys | Where-Object { -not $inputs[$_] })
if ($missing.Count -gt 0) {
  Fail ("not found: $($missing -join ', ') (see install.ps1 -? for where they are looked for); nothing was changed")
}
$utf8 = New-Object System.Text.UTF8Encoding($false)
# The host's manifests: the template of each, with the host's file name as its path.
$manifests = [ordered]@{ 'dev.vantrel.host.json' = 'chromium.json.in'; 'dev.vantrel.host.firefox.json' = 'firefox.json.in' }
try {
  foreach ($name in @($manifests.Keys)) {
    $template = $inputs[$manifests[$name]]
    $text = [System.IO.File]::ReadAllText($template, $utf8)
    if (-not $text.Contains('@VANTREL_HOST_PATH@')) { Fail "$template is no manifest template; nothing was changed" }
    $manifests[$name] = $text.Replace('@VANTREL_HOST_PATH@', 'vantrel-browser-host.exe')
  }
} catch { Fail "cannot read a manifest template: $($_.Exception.Message); nothing was changed" }

# 2. The files to write, as the MSI's File table: name in the folder -> where it comes from.
# The folder is only ever taken literally (.NET calls, -LiteralPath): a profile folder may hold
# [ ] or other characters that PowerShell's -Path would read as a pattern.
if (-not $env:LOCALAPPDATA -or -not [System.IO.Path]::IsPathRooted($env:LOCALAPPDATA)) {
  Fail 'LOCALAPPDATA is not an absolute path; nothing was changed'
}
$dir = [System.IO.Path]::Combine($env:LOCALAPPDATA, 'Programs\vantrel')
$copies = [ordered]@{
  'vantrel.exe' = $inputs['vantrel.exe']
  'vantrel-link.exe' = $inputs['vantrel-link.exe']
  'vantrel-browser-host.exe' = $inputs['vantrel-browser-host.exe']
  (Split-Path -Leaf $inputs['vantrel-extension-*.zip']) = $inputs['vantrel-extension-*.zip']
  'bookmarklet.html' = $inputs['bookmarklet.html']
}
# Each one that exists must be replaceable: a running program (the host, while a browser talks
# to it; vantrel-link.exe, while its message box is open) cannot be opened for writing.
foreach ($name in @($copies.Keys) + @($manifests.Keys)) {
  $file = [System.IO.Path]::Combine($dir, $name)
  if (Test-Path -LiteralPath $file) {
    try { [System.IO.File]::Open($file, 'Open', 'ReadWrite', 'None').Close() }
    catch { Fail "$file is in use (close the browsers and vantrel's message boxes, or end vantrel-browser-host.exe and vantrel-link.exe) and run again; nothing was changed" }
  }
}

# 3. The changes: files, then the registry (the MSI's Registry table), then PATH.
[System.IO.Directory]::CreateDirectory($dir) | Out-Null
foreach ($name in $copies.Keys) {
  [System.IO.File]::Copy($copies[$name], [System.IO.Path]::Combine($dir, $name), $true)
}
foreach ($name in $manifests.Keys) {
  [System.IO.File]::WriteAllText([System.IO.Path]::Combine($dir, $name), $manifests[$name], $utf8)
}

# The MSI's Registry table, row for row (key under HKCU, value name, data; '' names the default
# value), [INSTALLDIR] standing for the folder with its trailing backslash as in the MSI.
$registry = @(
  @('Software\Classes\vantrel', '', 'URL:vantrel'),
  @('Software\Classes\vantrel', 'URL Protocol', ''),
  @('Software\Classes\vantrel\DefaultIcon', '', '"[INSTALLDIR]vantrel-link.exe",0'),
  @('Software\Classes\vantrel\shell\open\command', '', '"[INSTALLDIR]vantrel-link.exe" -- "%1"'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink', '', 'Google ドライブのリンクをコピー'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink', 'Icon', '"[INSTALLDIR]vantrel-link.exe",0'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink', 'MultiSelectModel', 'Player'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink\command', '', '"[INSTALLDIR]vantrel-link.exe" --copy-web -- "%1"'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.OpenWeb', '', 'ブラウザで開く'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.OpenWeb', 'Icon', '"[INSTALLDIR]vantrel-link.exe",0'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.OpenWeb', 'MultiSelectModel', 'Player'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.OpenWeb\command', '', '"[INSTALLDIR]vantrel-link.exe" --open-web -- "%1"'),
  @('Software\Classes\Directory\Background\shell\Vantrel.CopyWebLink', '', 'Google ドライブのリンクをコピー'),
  @('Software\Classes\Directory\Background\shell\Vantrel.CopyWebLink', 'Icon', '"[INSTALLDIR]vantrel-link.exe",0'),
  @('Software\Classes\Directory\Background\shell\Vantrel.CopyWebLink', 'MultiSelectModel', 'Player'),
  @('Software\Classes\Directory\Background\shell\Vantrel.CopyWebLink\command', '', '"[INSTALLDIR]vantrel-link.exe" --copy-web -- "%V"'),
  @('Software\Classes\Directory\Background\shell\Vantrel.OpenWeb', '', 'ブラウザで開く'),
  @('Software\Classes\Directory\Background\shell\Vantrel.OpenWeb', 'Icon', '"[INSTALLDIR]vantrel-link.exe",0'),
  @('Software\Classes\Directory\Background\shell\Vantrel.OpenWeb', 'MultiSelectModel', 'Player'),
  @('Software\Classes\Directory\Background\shell\Vantrel.OpenWeb\command', '', '"[INSTALLDIR]vantrel-link.exe" --open-web -- "%V"'),
  @('Software\Google\Chrome\NativeMessagingHosts\dev.vantrel.host', '', '[INSTALLDIR]dev.vantrel.host.json'),
  @('Software\Chromium\NativeMessagingHosts\dev.vantrel.host', '', '[INSTALLDIR]dev.vantrel.host.json'),
  @('Software\Microsoft\Edge\NativeMessagingHosts\dev.vantrel.host', '', '[INSTALLDIR]dev.vantrel.host.json'),
  @('Software\Mozilla\NativeMessagingHosts\dev.vantrel.host', '', '[INSTALLDIR]dev.vantrel.host.firefox.json')
)
foreach ($row in $registry) {
  $key = [Microsoft.Win32.Registry]::CurrentUser.CreateSubKey($row[0])
  $key.SetValue($row[1], $row[2].Replace('[INSTALLDIR]', "$dir\"), [Microsoft.Win32.RegistryValueKind]::String)
  $key.Close()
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

Write-Output "vantrel: installed in $dir; vantrel: links open with it, Explorer's menu has its two entries"
