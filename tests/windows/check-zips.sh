#!/usr/bin/env bash
# The Windows downloads: one zip per architecture holding exactly that
# architecture's lumvex.exe, its readme.txt, the licence (LICENSE.txt) and the
# licences of what is linked in (THIRD-PARTY.txt), each text as Notepad reads
# it on every Windows (UTF-8 with a byte-order mark, CR LF line ends) and
# otherwise the file kept in the repository.
#   check-zips.sh WIN_OUT VERSION SOURCE_DIR
set -euo pipefail
out=$1 version=$2 source=$3
status=0
fail() { echo "FAIL: $*"; status=1; }
texts="readme.txt:res/windows/readme.txt LICENSE.txt:LICENSE THIRD-PARTY.txt:THIRD-PARTY.md"
for arch in x86 x64; do
  zip=$out/lumvex-$version-$arch.zip
  [ -f "$zip" ] || { fail "no $zip"; continue; }
  unzip -l "$zip"
  names=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
  [ "$names" = "LICENSE.txt THIRD-PARTY.txt lumvex.exe readme.txt " ] || fail "$arch: the zip holds '$names'"
  unzip -tq "$zip" >/dev/null || fail "$arch: the zip is damaged"
  unzip -p "$zip" lumvex.exe | cmp - "$out/lumvex-$arch.exe" || fail "$arch: lumvex.exe is not lumvex-$arch.exe"

  for pair in $texts; do
    name=${pair%%:*} kept=$source/${pair#*:}
    text=$out/$arch-$name
    unzip -p "$zip" "$name" >"$text"
    [ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$arch: $name has no UTF-8 byte-order mark"
    iconv -f UTF-8 -t UTF-8 "$text" >/dev/null || fail "$arch: $name is not UTF-8"
    lines=$(tr -cd '\n' <"$text" | wc -c)
    crlf=$(grep -c $'\r$' "$text" || true)
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$arch: $crlf of $lines lines of $name end in CR LF"
    [ "$(tail -c 2 "$text" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$arch: $name does not end with CR LF"
    tail -c +4 "$text" | tr -d '\r' | cmp - "$kept" || fail "$arch: $name is not ${pair#*:}"
  done
done
exit $status
