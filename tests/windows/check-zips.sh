#!/usr/bin/env bash
# The Windows downloads: one zip per architecture holding exactly that
# architecture's lumvex.exe and readme.txt, the readme as Notepad reads it on
# every Windows (UTF-8 with a byte-order mark, CR LF line ends) and otherwise
# the text kept in the repository.
#   check-zips.sh WIN_OUT VERSION README_SOURCE
set -euo pipefail
out=$1 version=$2 readme=$3
status=0
fail() { echo "FAIL: $*"; status=1; }
for arch in x86 x64; do
  zip=$out/lumvex-$version-$arch.zip
  [ -f "$zip" ] || { fail "no $zip"; continue; }
  unzip -l "$zip"
  names=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
  [ "$names" = "lumvex.exe readme.txt " ] || fail "$arch: the zip holds '$names'"
  unzip -tq "$zip" >/dev/null || fail "$arch: the zip is damaged"
  unzip -p "$zip" lumvex.exe | cmp - "$out/lumvex-$arch.exe" || fail "$arch: lumvex.exe is not lumvex-$arch.exe"

  text=$out/readme-$arch.txt
  unzip -p "$zip" readme.txt >"$text"
  [ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$arch: readme.txt has no UTF-8 byte-order mark"
  iconv -f UTF-8 -t UTF-8 "$text" >/dev/null || fail "$arch: readme.txt is not UTF-8"
  lines=$(tr -cd '\n' <"$text" | wc -c)
  crlf=$(grep -c $'\r$' "$text" || true)
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$arch: $crlf of $lines lines end in CR LF"
  [ "$(tail -c 2 "$text" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$arch: readme.txt does not end with CR LF"
  tail -c +4 "$text" | tr -d '\r' | cmp - "$readme" || fail "$arch: readme.txt is not res/windows/readme.txt"
done
exit $status
