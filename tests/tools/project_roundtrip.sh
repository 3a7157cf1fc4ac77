#!/bin/sh
# project new and project roundtrip on the files in DATA: a new project has its exact bytes, a
# project in the written form comes back byte for byte, older forms (no mark, unescaped values,
# another root name, indentation) come back in the written form, and damaged files fail with
# one line on standard error, write nothing and leave an existing output file alone.
# Usage: project_roundtrip.sh HARNESS DATA OUTDIR
set -eu
h=$1
data=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
"$h" project new "$out/new.zarn"
cmp "$data/new.zarn" "$out/new.zarn"
# A file without properties gets them when opened; from then on it stays as it is.
"$h" project roundtrip "$out/new.zarn" "$out/new2.zarn"
"$h" project roundtrip "$out/new2.zarn" "$out/new3.zarn"
cmp "$out/new2.zarn" "$out/new3.zarn"
"$h" project roundtrip "$data/written.zarn" "$out/written.zarn"
cmp "$data/written.zarn" "$out/written.zarn"
"$h" project roundtrip "$data/legacy.zarn" "$out/legacy.zarn"
cmp "$data/legacy-written.zarn" "$out/legacy.zarn"
for f in syntax bad-number missing-attribute no-such-file; do
  cp "$data/written.zarn" "$out/$f.zarn"
  if "$h" project roundtrip "$data/$f.zarn" "$out/$f.zarn" 2>"$out/$f.err"; then
    echo "$f: opened"
    exit 1
  fi
  if [ "$(wc -l <"$out/$f.err")" -ne 1 ]; then
    echo "$f: the error is not one line"
    cat "$out/$f.err"
    exit 1
  fi
  cmp "$data/written.zarn" "$out/$f.zarn"
  cat "$out/$f.err"
done
# A project holding every album kind, pictures and a target comes back byte for byte; its
# pictures live beside the output, so the file names them through a placeholder.
mkdir -p "$out/pictures"
for f in beach.jpg dune.jpg clip.mp4; do : >"$out/pictures/$f"; done
sed "s|@PICTURES@|$out/pictures|g" "$data/albums.zarn" >"$out/albums-in.zarn"
"$h" project roundtrip "$out/albums-in.zarn" "$out/albums.zarn"
cmp "$out/albums-in.zarn" "$out/albums.zarn"
# A picture whose file is gone is left out of every album that held it.
rm "$out/pictures/dune.jpg"
"$h" project roundtrip "$out/albums-in.zarn" "$out/albums-gone.zarn"
if grep -q "dune.jpg" "$out/albums-gone.zarn" \
  || [ "$(grep -c "beach.jpg" "$out/albums-gone.zarn")" -ne 3 ]; then
  echo "albums: a missing picture was kept or a present one lost"
  exit 1
fi
# Damage the user cannot see past: a list of texts that does not read whole, a number that is
# no number or no picture size. Each fails with one line naming the file, the value and the
# cause, and leaves the output file alone.
damaged() {
  name=$1 expression=$2 value=$3
  sed "$expression" "$out/albums-in.zarn" >"$out/$name.zarn"
  if cmp -s "$out/albums-in.zarn" "$out/$name.zarn"; then
    echo "$name: the damage did not take"
    exit 1
  fi
  cp "$data/written.zarn" "$out/$name-out.zarn"
  if "$h" project roundtrip "$out/$name.zarn" "$out/$name-out.zarn" 2>"$out/$name.err"; then
    echo "$name: opened"
    exit 1
  fi
  if [ "$(wc -l <"$out/$name.err")" -ne 1 ] || ! grep -q "$out/$name.zarn" "$out/$name.err" \
    || ! grep -q "\"$value\"" "$out/$name.err"; then
    echo "$name: the error does not name the file and the value"
    cat "$out/$name.err"
    exit 1
  fi
  cmp "$data/written.zarn" "$out/$name-out.zarn"
  cat "$out/$name.err"
}
damaged list-unquoted "s|<Logins Value=\"'ann';'bob'\"/>|<Logins Value=\"1,2,3\"/>|" Logins
damaged list-unterminated "s|<Logins Value=\"'ann';'bob'\"/>|<Logins Value=\"'ann';'bob\"/>|" Logins
damaged alpha-infinite "0,/<Alpha Value=\"1\"\/>/s//<Alpha Value=\"inf\"\/>/" Alpha
damaged duration-nan "s|<PhotoDuration Value=\"3.5\"/>|<PhotoDuration Value=\"nan\"/>|" PhotoDuration
damaged height-huge "0,/<MaxImageHeight Value=\"1024\"\/>/s//<MaxImageHeight Value=\"1000000000\"\/>/" \
  MaxImageHeight
# A picture element of a type this version does not know (a renamed one, or one of a newer
# version) is left out with a warning line naming it; the rest comes back as written.
sed "0,/<PhotoAlbum>/s//<PhotoAlbum2>/; 0,/<\/PhotoAlbum>/s//<\/PhotoAlbum2>/" "$out/albums-in.zarn" \
  >"$out/renamed.zarn"
"$h" project roundtrip "$out/renamed.zarn" "$out/renamed-out.zarn" 2>"$out/renamed.err"
if [ "$(wc -l <"$out/renamed.err")" -ne 1 ] || ! grep -q "warning.*\"PhotoAlbum2\" in \"Summer\"" \
  "$out/renamed.err" || [ "$(grep -c "<PhotoAlbum>" "$out/renamed-out.zarn")" -ne \
  $(($(grep -c "<PhotoAlbum>" "$out/albums-gone.zarn") - 1)) ]; then
  echo "renamed: no warning, or the rest was not kept"
  cat "$out/renamed.err"
  exit 1
fi
cat "$out/renamed.err"
# Texts that are not UTF-8 (a stray byte, an overlong form, a surrogate, a code point past
# U+10FFFF, a cut sequence) read with U+FFFD in their place; file names keep their bytes.
latin=$(printf 'caf\351')
mkdir -p "$out/pictures/$latin"
: >"$out/pictures/$latin/beach.jpg"
printf 's|<Title Value="Summer [^"]*"/>|<Title Value="Sun \377 \300\257 \355\240\200 \364\220\200\200 \342\202"/>|\n' \
  >"$out/utf8.sed"
sed -f "$out/utf8.sed" -e "s|$out/pictures/beach.jpg|$out/pictures/$latin/beach.jpg|" \
  "$out/albums-in.zarn" >"$out/utf8.zarn"
"$h" project roundtrip "$out/utf8.zarn" "$out/utf8-out.zarn"
r=$(printf '\357\277\275')
if ! grep -q "^<Title Value=\"Sun $r $r$r $r $r $r\"/>" "$out/utf8-out.zarn"; then
  echo "utf8: the title was not repaired"
  grep "^<Title" "$out/utf8-out.zarn"
  exit 1
fi
if [ "$(grep -c "$latin/beach.jpg" "$out/utf8-out.zarn")" -ne 3 ]; then
  echo "utf8: a file name lost its bytes"
  exit 1
fi
echo "project: all files as expected"
