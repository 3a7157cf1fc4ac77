#!/bin/sh
# nodes-roundtrip on the files in DATA: a file in the written form comes back byte for byte,
# older forms (UTF-8 without mark, UTF-16, comma decimals, indentation) come back in the written
# form, and files that do not load fail with one line on standard error and write nothing.
# Usage: nodes_roundtrip.sh HARNESS DATA OUTDIR
set -eu
h=$1
data=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
"$h" nodes-roundtrip "$data/written.xml" "$out/written.xml"
cmp "$data/written.xml" "$out/written.xml"
for f in older older-utf16; do
  "$h" nodes-roundtrip "$data/$f.xml" "$out/$f.xml"
  cmp "$data/older-written.xml" "$out/$f.xml"
done
for f in bad-number missing-attribute not-xml unknown-root no-such-file; do
  if "$h" nodes-roundtrip "$data/$f.xml" "$out/$f.xml" 2>"$out/$f.err"; then
    echo "$f: loaded"
    exit 1
  fi
  if [ "$(wc -l <"$out/$f.err")" -ne 1 ]; then
    echo "$f: the error is not one line"
    cat "$out/$f.err"
    exit 1
  fi
  if [ -e "$out/$f.xml" ]; then
    echo "$f: wrote a file"
    exit 1
  fi
  cat "$out/$f.err"
done
echo "nodes-roundtrip: all files as expected"
