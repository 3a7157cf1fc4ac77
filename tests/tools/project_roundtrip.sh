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
echo "project: all files as expected"
