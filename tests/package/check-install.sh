#!/usr/bin/env bash
# `make install` with a prefix and DESTDIR installs what the package holds,
# and the programs run from there: lumvex-plot's --help, its manual page,
# which lists every option the help lists, and an export of the samples,
# byte for byte the picture of the build tree's program and of the package's.
#   check-install.sh BUILD_DIR OUT SAMPLES_DIR
set -euo pipefail
build=$1 out=$2 samples=$3
dest=$out/destdir
prefix=/usr/local
rm -rf "$dest"
DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
fail() { echo "FAIL: $*"; status=1; }

# The same files, with the same modes, under either prefix.
list() { (cd "$1" && find . ! -type d -printf '%M %P\n' | sort); }
if ! diff -u <(list "$out/root/usr") <(list "$dest$prefix"); then
  fail "make install and the package install different files (- package, + make install)"
fi
if [ -n "$(find "$dest" -path "$dest$prefix" -prune -o ! -type d -print)" ]; then
  fail "files installed outside $prefix"
fi

plot=$dest$prefix/bin/lumvex-plot
help=$("$plot" --help) || fail "lumvex-plot --help failed"
grep -q '^Usage: lumvex-plot ' <<<"$help" || fail "no usage line in: $help"
manual=$(MANWIDTH=200 man -l "$dest$prefix/share/man/man1/lumvex-plot.1.gz" 2>"$out/man.err") ||
  fail "man cannot show the manual page"
[ ! -s "$out/man.err" ] || fail "man: $(cat "$out/man.err")"
grep -q '^NAME' <<<"$manual" && grep -q 'lumvex-plot - ' <<<"$manual" || fail "the manual page has no NAME line"
options=$(grep -E '^ +-' <<<"$help" | grep -oE '(^ +|, )--?[a-z][-a-z]*' | tr -d ' ,')
[ -n "$options" ] || fail "no options found in the help"
for option in $options; do
  grep -qE -- "(^|[ ,])$option([ ,=]|$)" <<<"$manual" || fail "the manual page lacks $option"
done

# One picture from three copies of the program.
files=("$samples/li-ion-discharge.raz" "$samples/li-ion-charge.zar" "$samples/pack-48v.zar")
"$plot" -o "$out/installed.png" "${files[@]}" || fail "the installed lumvex-plot failed to export"
"$out/root/usr/bin/lumvex-plot" -o "$out/packaged.png" "${files[@]}" || fail "the packaged lumvex-plot failed"
"$build/tools/lumvex-plot/lumvex-plot" -o "$out/built.png" "${files[@]}"
cmp "$out/built.png" "$out/installed.png" || fail "the installed program draws another picture"
cmp "$out/built.png" "$out/packaged.png" || fail "the packaged program draws another picture"
exit $status
