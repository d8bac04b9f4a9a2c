#!/usr/bin/env bash
# Packs Quorvane for Windows into an MSI with wixl (msitools): a per-machine install into
# Program Files\Quorvane, the folder added to the system PATH, a fixed upgrade code so that a
# newer version replaces an older one. With a window folder (the window and the Qt DLLs beside
# it), the window goes in too, with a Start-menu entry.
#
#   packaging/windows/make-msi.sh VERSION CLI_EXE OUT_MSI HIDAPI_SOURCE [WINDOW_DIR]
#
# hidapi is built into the programs; its licence (the BSD option) goes beside them.
set -euo pipefail
VERSION=$1
CLI=$2
OUT=$3
HIDAPI=$4
WINDOW=${5:-}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cp "$CLI" "$WORK/quorvane-cli.exe"
x86_64-w64-mingw32-strip --strip-unneeded "$WORK/quorvane-cli.exe"
cp "$HERE/../../docs/user-guide.md" "$WORK/README.md"
cp "$HERE/../../docs/admin-guide.md" "$WORK/admin-guide.md"
cp "$HIDAPI/LICENSE-bsd.txt" "$WORK/LICENSE-hidapi.txt"

# wixl takes the files by their names in the folder it runs in; ids must be unique and short.
window_files=""
window_feature=""
if [ -n "$WINDOW" ]; then
  (cd "$WINDOW" && find . -type f | sed 's|^\./||' | sort) > "$WORK/window.list"
  n=0
  declare -A dirs=()
  while read -r file; do
    n=$((n + 1))
    mkdir -p "$WORK/$(dirname "$file")"
    cp "$WINDOW/$file" "$WORK/$file"
    dirs[$(dirname "$file")]+="<File Id=\"w$n\" Source=\"$file\"/>"
  done < "$WORK/window.list"
  components=""
  refs=""
  i=0
  for dir in "${!dirs[@]}"; do
    i=$((i + 1))
    guid=$(printf '3C2B1A09-8F7E-4D6C-9B5A-%012d' "$i")
    body="<Component Id=\"Window$i\" Guid=\"$guid\" Win64=\"yes\">${dirs[$dir]}</Component>"
    if [ "$dir" = . ]; then
      components+="$body"
    else
      components+="<Directory Id=\"WindowDir$i\" Name=\"$dir\">$body</Directory>"
    fi
    refs+="<ComponentRef Id=\"Window$i\"/>"
  done
  window_files="$components"
  window_feature="$refs<ComponentRef Id=\"StartMenu\"/>"
fi

start_menu=""
if [ -n "$WINDOW" ]; then
  start_menu='<Directory Id="ProgramMenuFolder"><Directory Id="MenuDir" Name="Quorvane">
        <Component Id="StartMenu" Guid="5E4D3C2B-1A09-4F8E-8D7C-6B5A49382716" Win64="yes">
          <Shortcut Id="WindowShortcut" Name="Quorvane" Target="[INSTALLDIR]Quorvane.exe"
                    WorkingDirectory="INSTALLDIR"/>
          <Shortcut Id="StationShortcut" Name="Quorvane Station" Target="[INSTALLDIR]Quorvane.exe"
                    Arguments="--station" WorkingDirectory="INSTALLDIR"/>
          <RemoveFolder Id="MenuDir" On="uninstall"/>
          <RegistryValue Root="HKLM" Key="Software\Quorvane" Name="StartMenu" Type="integer"
                         Value="1" KeyPath="yes"/>
        </Component></Directory></Directory>'
fi

cat > "$WORK/quorvane.wxs" <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Quorvane" Language="1033" Version="$VERSION" Manufacturer="Quorvane"
           UpgradeCode="6F1D3C52-8E3B-4B8A-9B7E-2C4A5D6E7F80">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="Quorvane $VERSION"/>
    <MajorUpgrade DowngradeErrorMessage="A newer version of Quorvane is already installed."/>
    <Media Id="1" Cabinet="quorvane.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="Quorvane">
          <Component Id="Cli" Guid="8A0C1B2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D" Win64="yes">
            <File Id="CliExe" Source="quorvane-cli.exe" KeyPath="yes"/>
            <File Id="Readme" Source="README.md"/>
            <File Id="AdminGuide" Source="admin-guide.md"/>
            <File Id="HidapiLicense" Source="LICENSE-hidapi.txt"/>
          </Component>
          $window_files
        </Directory>
      </Directory>
      $start_menu
      <Directory Id="CommonAppDataFolder">
        <Directory Id="DataDir" Name="Quorvane">
          <Directory Id="TrustedKeysDir" Name="trusted-keys">
            <Component Id="TrustedKeys" Guid="2B7E4C1A-9D3F-4E6B-A8C5-1F0D2E3B4A59" Win64="yes">
              <CreateFolder/>
            </Component>
          </Directory>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Cli"/><ComponentRef Id="TrustedKeys"/>$window_feature</Feature>
  </Product>
</Wix>
WXS
(cd "$WORK" && wixl -a x64 -o quorvane.msi quorvane.wxs)

# wixl knows no Environment element: the PATH entry (system-wide, appended, removed again on
# uninstall) and the two actions that write it are added to the tables directly.
printf 'Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\n' \
  > "$WORK/Environment.idt"
printf 'PathEntry\t=-*PATH\t[~];[INSTALLDIR]\tCli\n' >> "$WORK/Environment.idt"
msiinfo export "$WORK/quorvane.msi" InstallExecuteSequence > "$WORK/InstallExecuteSequence.idt"
printf 'RemoveEnvironmentStrings\t\t3300\nWriteEnvironmentStrings\t\t5200\n' \
  >> "$WORK/InstallExecuteSequence.idt"
# The trusted keys' folder: administrators and SYSTEM may change it, users only read it, and
# nothing is inherited from ProgramData (where users may create files). wixl knows no
# Permission element either: the folder's LockPermissions rows are added directly.
printf 'LockObject\tTable\tDomain\tUser\tPermission\ns72\ts32\tS255\ts255\tI4\n' \
  > "$WORK/LockPermissions.idt"
printf 'LockPermissions\tLockObject\tTable\tDomain\tUser\n' >> "$WORK/LockPermissions.idt"
for row in 'Administrators\t268435456' 'SYSTEM\t268435456' 'Users\t-1610612736'; do
  printf "TrustedKeysDir\tCreateFolder\t\t$row\n" >> "$WORK/LockPermissions.idt"
done
(cd "$WORK" && msibuild quorvane.msi -i Environment.idt && msibuild quorvane.msi -i InstallExecuteSequence.idt &&
  msibuild quorvane.msi -i LockPermissions.idt)
cp "$WORK/quorvane.msi" "$OUT"
echo "Wrote $OUT ($(stat -c %s "$OUT") bytes)"
