#!/usr/bin/env bash
# The package's recording types, registered the way the desktop registers them
# (update-mime-database, update-desktop-database), as the desktop's own lookup
# sees them (xdg-mime, which without a desktop of its own asks mimetype, the
# shared-MIME-info reader the checks call directly for all files at once):
# which type a file is, and that the viewer opens it.
#   check-mime.sh OUT SAMPLES_DIR
set -euo pipefail
out=$1 samples=$2
source "$(dirname "$0")/desktop-env.sh"
scratch=$out/mime-check
register_package "$out/root" "$scratch"
mkdir -p "$scratch/files"
status=0
fail() { echo "FAIL: $*"; status=1; }

# Recordings and look-alikes. Content that opens with a byte-order mark and
# "U_", or has "Секунды" within the first 1000 characters, is a recording
# whatever its name; the extension alone decides discharge or charge.
f=$scratch/files
u16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }  # without a byte-order mark
bom() { printf '\xff\xfe'; }
note() { head -c "$1" /dev/zero | tr '\0' 'x'; }  # an ASCII note line of N characters
cp "$samples/li-ion-discharge.raz" "$f/discharge.raz"
cp "$samples/li-ion-charge.zar" "$f/charge.zar"
cp "$samples/li-ion-discharge.raz" "$f/SHOUTED.RAZ"
: >"$f/empty.raz"
cp "$samples/li-ion-discharge.raz" "$f/keyed.txt"
cp "$samples/li-ion-discharge.raz" "$f/keyed-sample"
cp "$samples/li-ion-charge.zar" "$f/table-sample"
cp "$samples/pack-48v.zar" "$f/table-sample-48v"
{ bom; u16 $'U_0=4,2\r\nU_1=4,1\r\n'; } >"$f/keyed"
{ bom; u16 $'Секунды\tНапряжение\r\n0\t4,2\r\n'; } >"$f/table"
# The header starting at character 993 (byte 1986) ends with the 1000th;
# one character later it reaches past what the viewer reads for the layout.
{ bom; u16 "$(note 990)"$'\r\n'"Секунды"$'\t'; } >"$f/table-header-last-in-head"
{ bom; u16 "$(note 991)"$'\r\n'"Секунды"$'\t'; } >"$f/table-header-past-head"
cp "$samples/lead-acid-12v.raz" "$f/keyed-after-note.raz"
cp "$samples/lead-acid-12v.raz" "$f/keyed-after-note"
cp "$samples/nimh-cell.raz" "$f/keyed-without-bom"
{ bom; u16 $'Hello\r\n'; } >"$f/other-utf16-text"
printf 'U_0=4,2\r\nСекунды\r\n' >"$f/utf8-look-alike"

ours='application/x-lumvex-'
cases="discharge.raz                  ${ours}discharge
charge.zar                     ${ours}charge
SHOUTED.RAZ                    ${ours}discharge
empty.raz                      ${ours}discharge
keyed-after-note.raz           ${ours}discharge
keyed-sample                   ${ours}recording
table-sample                   ${ours}recording
table-sample-48v               ${ours}recording
keyed                          ${ours}recording
table                          ${ours}recording
table-header-last-in-head      ${ours}recording
table-header-past-head         not-ours
keyed-after-note               not-ours
keyed-without-bom              not-ours
keyed.txt                      not-ours
other-utf16-text               not-ours
utf8-look-alike                not-ours"
names=$(awk '{ print $1 }' <<<"$cases")
mapfile -t types < <(cd "$f" && xargs -d '\n' mimetype --brief --dereference <<<"$names")
[ ${#types[@]} -eq "$(wc -l <<<"$names")" ] || fail "mimetype answered ${#types[@]} of $(wc -l <<<"$names") files"
i=0
while read -r name want; do
  got=${types[i++]:-}
  if [ "$want" = not-ours ]; then
    case $got in "$ours"*) fail "$name is $got, not a look-alike" ;; esac
  elif [ "$got" != "$want" ]; then
    fail "$name is '$got', not $want"
  fi
  echo "$name: $got"
done <<<"$cases"

# Each type opens in the viewer: its entry is the default application.
for t in discharge charge recording; do
  app=$(xdg-mime query default "$ours$t")
  [ "$app" = lumvex.desktop ] || fail "$ours$t opens with '$app', not lumvex.desktop"
done
exit $status
