#!/bin/sh
# Makes the seed corpus of the package fuzz target in OUTDIR: the workbooks
# that the spreadsheet fixture generators write (openpyxl, Python's zipfile,
# LibreOffice), but for those of sizes and limits (over 256 KB).
# Usage: make_corpus.sh OUTDIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/../fixtures/spreadsheet/make_fixtures.sh" "$work"
mkdir -p "$out"
find "$work" -maxdepth 1 -type f \( -name '*.xlsx' -o -name '*.xlsm' -o -name '*.xls' \) -size -257k \
  -exec cp {} "$out" \;
find "$here/findings" -type f ! -name README -exec cp {} "$out" \;
echo "make_corpus.sh: $(ls "$out" | wc -l) seeds in $out"
