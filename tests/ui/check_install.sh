#!/bin/sh
# The desktop install into a temporary prefix: the program and its data files in lib/albarix, a
# link in bin, a menu entry that desktop-file-validate accepts, the icons and the project file
# type, the shipped translations with their flags, the viewers as the build joins them; the
# installed program, started through its link without a display in an empty folder, writes the
# update control file of a release ("-co") beside itself and the whole catalogue of its
# translatable texts into that folder's "Lang", and ends with 0.
# Usage: check_install.sh BUILD_DIR OUT_DIR
set -eu
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out/home"
prefix=$out/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
desktop-file-validate "$prefix/share/applications/albarix.desktop"
grep -qx 'Exec=albarix %f' "$prefix/share/applications/albarix.desktop"
for size in 16 24 32 48 64 128 256; do
  test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/albarix.png"
done
/usr/bin/python3 - "$prefix/share/mime/packages/albarix-project.xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
kind = ET.parse(sys.argv[1]).getroot().find(ns + "mime-type")
assert kind.get("type") == "application/x-albarix-project"
assert kind.find(ns + "glob").get("pattern") == "*.zarn"
PY
grep -q 'MimeType=application/x-albarix-project;' "$prefix/share/applications/albarix.desktop"
test -L "$prefix/bin/albarix"
test -x "$prefix/lib/albarix/albarix"
test -f "$prefix/lib/albarix/data/Template/Default/template.xml"
test -f "$prefix/lib/albarix/data/icons/albarix.png"
for file in Zarn_original.ini Lang/Zarn_FR.ini Lang/flag_FR.png Lang/Zarn_US.ini Lang/flag_US.png; do
  test -s "$prefix/lib/albarix/data/$file"
done
# The viewers as the build joins them with their shared reading part, which is not installed
# by itself.
for file in "viewers/photo viewer.js" "viewers/photostory viewer.js" "viewers/imagewall viewer.js" \
            "viewers/slideshow viewer.js" "viewers/video viewer.js" PicLens/viewer.js; do
  cmp "$build/generated/data/$file" "$prefix/lib/albarix/data/$file"
  grep -q 'function loadDataText' "$prefix/lib/albarix/data/$file"
  if grep -q '^ *// @join ' "$prefix/lib/albarix/data/$file"; then
    echo "$file is installed with a part left to join" >&2
    exit 1
  fi
done
test ! -e "$prefix/lib/albarix/data/viewers/common"
mkdir "$out/empty"
cd "$out/empty"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u ALBARIX_REGISTRY_USER \
  HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share" \
  XDG_CACHE_HOME="$out/home/.cache" "$prefix/bin/albarix" -co
test -s "$prefix/lib/albarix/albarix.htm"
/usr/bin/python3 - "$out/empty/Lang/Zarn_original.ini" "$prefix/lib/albarix/data/Zarn_original.ini" <<'PY'
import re
import sys
def counts(path):
    raw = open(path, "rb").read()
    text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("utf-8")
    found = dict(re.findall(r"(?m)^(Tin_co\w+_count)=(\d+)", text))
    return int(found["Tin_code_string_count"]), int(found["Tin_comp_string_count"])
written, shipped = counts(sys.argv[1]), counts(sys.argv[2])
assert written == shipped and written[1] > 100, (written, shipped)
PY
# "co" ends before the documents folder is made.
test ! -e "$out/home/Albarix"
echo "installed and started"
