<#
.SYNOPSIS
  Removes what install.ps1 wrote for the current user: the program, the link's program
  (vantrel-link.exe), the browser host with its manifests, the extension zip and the
  bookmarklet's page in %LOCALAPPDATA%\Programs\vantrel, HKCU\Software\Classes\vantrel,
  Explorer's verbs (Vantrel.CopyWebLink and Vantrel.OpenWeb under
  HKCU\Software\Classes\AllFilesystemObjects\shell and ...\Directory\Background\shell), the
  host's NativeMessagingHosts keys and the folder's entry in the user's PATH.
.DESCRIPTION
  A registry key goes only while it still points into this folder: a "vantrel:" link
  registration, an Explorer verb or a host key that another program has since taken over
  (pointing elsewhere) stays, and is named. The folder goes only when nothing else is left in
  it. Paths are only ever taken literally (-LiteralPath, .NET calls), never as patterns.
#>
$ErrorActionPreference = 'Stop'

if (-not $env:LOCALAPPDATA -or -not [System.IO.Path]::IsPathRooted($env:LOCALAPPDATA)) {
  [Console]::Error.WriteLine('uninstall.ps1: LOCALAPPDATA is not an absolute path; nothing was removed')
  exit 1
}
$dir = [System.IO.Path]::Combine($env:LOCALAPPDATA, 'Programs\vantrel')

# The keys install.ps1 writes that this removes, each with the value (its default value) that
# makes it this install's: key under HKCU, data, [INSTALLDIR] standing for the folder with its
# trailing backslash as in install.ps1's rows.
$owned = @(
  @('Software\Classes\vantrel\shell\open\command', '"[INSTALLDIR]vantrel-link.exe" -- "%1"', 'Software\Classes\vantrel'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink\command', '"[INSTALLDIR]vantrel-link.exe" --copy-web -- "%1"', 'Software\Classes\AllFilesystemObjects\shell\Vantrel.CopyWebLink'),
  @('Software\Classes\AllFilesystemObjects\shell\Vantrel.OpenWeb\command', '"[INSTALLDIR]vantrel-link.exe" --open-web -- "%1"', 'Software\Classes\AllFilesystemObjects\shell\Vantrel.OpenWeb'),
  @('Software\Classes\Directory\Background\shell\Vantrel.CopyWebLink\command', '"[INSTALLDIR]vantrel-link.exe" --copy-web -- "%V"', 'Software\Classes\Directory\Background\shell\Vantrel.CopyWebLink'),
  @('Software\Classes\Directory\Background\shell\Vantrel.OpenWeb\command', '"[INSTALLDIR]vantrel-link.exe" --open-web -- "%V"', 'Software\Classes\Directory\Background\shell\Vantrel.OpenWeb'),
  @('Software\Google\Chrome\NativeMessagingHosts\dev.vantrel.host', '[INSTALLDIR]dev.vantrel.host.json', 'Software\Google\Chrome\NativeMessagingHosts\dev.vantrel.host'),
  @('Software\Chromium\NativeMessagingHosts\dev.vantrel.host', '[INSTALLDIR]dev.vantrel.host.json', 'Software\Chromium\NativeMessagingHosts\dev.vantrel.host'),
  @('Software\Microsoft\Edge\NativeMessagingHosts\dev.vantrel.host', '[INSTALLDIR]dev.vantrel.host.json', 'Software\Microsoft\Edge\NativeMessagingHosts\dev.vantrel.host'),
  @('Software\Mozilla\NativeMessagingHosts\dev.vantrel.host', '[INSTALLDIR]dev.vantrel.host.firefox.json', 'Software\Mozilla\NativeMessagingHosts\dev.vantrel.host')
)
foreach ($row in $owned) {
  # Columns: the key whose default value is compared, that value, the key removed with its subkeys.
  $expected = $row[1].Replace('[INSTALLDIR]', "$dir\")
  $key = [Microsoft.Win32.Registry]::CurrentUser.OpenSubKey($row[0])
  if (-not $key) { continue }
  $actual = [string]$key.GetValue('', '', 'DoNotExpandEnvironmentNames')
  $key.Close()
  if ($actual -ine $expected) {
    Write-Output "kept HKCU\$($row[2]): it points elsewhere now ($actual)"
    continue
  }
  [Microsoft.Win32.Registry]::CurrentUser.DeleteSubKeyTree($row[2], $false)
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
if ([System.IO.Directory]::Exists($dir)) {
  $names += @([System.IO.Directory]::GetFiles($dir, 'vantrel-extension-*.zip') |
    ForEach-Object { [System.IO.Path]::GetFileName($_) })
}
foreach ($name in $names) {
  $file = [System.IO.Path]::Combine($dir, $name)
  if ([System.IO.File]::Exists($file)) { [System.IO.File]::Delete($file) }
}
if ([System.IO.Directory]::Exists($dir) -and
    @([System.IO.Directory]::GetFileSystemEntries($dir)).Count -eq 0) {
  [System.IO.Directory]::Delete($dir, $false)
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
