#!/bin/sh
# Writes the seed inputs of option_tree_fuzz into tests/fuzz/seeds/option_tree_fuzz/: the settings
# hive of a fresh start as the program saves it, and the same with saved publish targets and
# values of the wrong kind.
# Usage: make_option_seeds.sh HARNESS
set -eu
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/seeds/option_tree_fuzz
mkdir -p "$seeds"
ALBARIX_REGISTRY_USER=$seeds/defaults.reg "$1" options save-defaults
rm -f "$seeds"/*.lock "$seeds"/*.key "$seeds/key"
cp "$seeds/defaults.reg" "$seeds/targets.reg"
cat >>"$seeds/targets.reg" <<'HIVE'

[Software\Corvantis\Albarix\AlbarixData\Options\FTP servers\My site]
"Type"="Server"
"Host"="ftp.example.org"
"Port"=dword:00000015
"User"="ann"
"Folder"="/www"
"ServerType"=dword:00000000
"Template"=dword:00000000

[Software\Corvantis\Albarix\AlbarixData\Options\FTP servers\Hosting]
"Type"="Server"
"ServerType"=dword:00000001
"Template"=dword:00000001

[Software\Corvantis\Albarix\AlbarixData\Options\Image panel\Nested]
"Type"="Zarn_Options"

[Software\Corvantis\Albarix\AlbarixData\Options\Image panel\Nested\Publish option]
"Type"="PublishOption"
"Connections"="eight"
"SendEmail"=hex:01

[Software\Corvantis\Albarix\AlbarixData\Options\Main window 2]
"Type"="WindowsEditorOption"
"BigIcons"=dword:00000001
"DefaultBorderWidth"=hex:00,00,00
HIVE
