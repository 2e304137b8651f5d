#!/usr/bin/env bash
# The packaged desktop entry validates without a remark, and what it names
# is in the package: the program it runs, its icon and the types it opens.
#   check-desktop-entry.sh OUT
set -euo pipefail
root=$1/root
entry=$root/usr/share/applications/lumvex.desktop
status=0
fail() { echo "FAIL: $*"; status=1; }

remarks=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$remarks" ] || fail "desktop-file-validate: $remarks"

key() { sed -n "s/^$1=//p" "$entry"; }
for k in Name Comment 'Comment\[ru\]' 'GenericName\[ru\]' Exec Icon MimeType Categories; do
  [ -n "$(key "$k")" ] || fail "no $k"
done

# The file manager hands every chosen file to the viewer.
[ "$(key Exec)" = "lumvex %F" ] || fail "Exec is '$(key Exec)', not 'lumvex %F'"
[ -x "$root/usr/bin/lumvex" ] || fail "usr/bin/lumvex is not in the package"

icon=$(key Icon)
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  if [ ! -f "$png" ]; then
    fail "no $size-pixel icon $icon"
  elif [ "$(identify -format '%wx%h' "$png")" != "${size}x${size}" ]; then
    fail "$png is $(identify -format '%wx%h' "$png")"
  fi
done

declared=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$root/usr/share/mime/packages/lumvex.xml")
IFS=';' read -ra types <<<"$(key MimeType)"
[ ${#types[@]} -gt 0 ] || fail "the entry opens no type"
for t in "${types[@]}"; do
  grep -qxF "$t" <<<"$declared" || fail "MimeType $t is not declared by the package's MIME file"
done
for t in $declared; do
  printf '%s\n' "${types[@]}" | grep -qxF "$t" || fail "the viewer does not open the declared type $t"
done
exit $status
