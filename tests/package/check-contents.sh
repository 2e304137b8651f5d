#!/usr/bin/env bash
# The package holds exactly the files a desktop install needs, each with its
# mode and owned by root, and depends on the package of every library its
# programs link and of every file they only open at run time.
#   check-contents.sh OUT      (OUT as build-package.sh left it)
set -euo pipefail
out=$1
deb="$out/lumvex.deb"
status=0
fail() { echo "FAIL: $*"; status=1; }

expected="-rwxr-xr-x usr/bin/lumvex
-rwxr-xr-x usr/bin/lumvex-plot
-rw-r--r-- usr/share/applications/lumvex.desktop
-rw-r--r-- usr/share/mime/packages/lumvex.xml
-rw-r--r-- usr/share/man/man1/lumvex-plot.1.gz
-rw-r--r-- usr/share/metainfo/io.github.lumvex.lumvex.metainfo.xml
-rw-r--r-- usr/share/doc/lumvex/copyright
-rw-r--r-- usr/share/doc/lumvex/changelog.gz
-rw-r--r-- usr/share/doc/lumvex/NEWS.md.gz
-rw-r--r-- usr/share/doc/lumvex/THIRD-PARTY.md.gz
-rw-r--r-- usr/share/lintian/overrides/lumvex"
for size in 16 22 24 32 48 64 128 256; do
  expected+=$'\n'"-rw-r--r-- usr/share/icons/hicolor/${size}x${size}/apps/lumvex.png"
done

dpkg-deb -c "$deb"
files=""
while read -r perms owner _size _date _time path _rest; do
  path=${path#./}
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  case $perms in
    d*) [ "$perms" = drwxr-xr-x ] || fail "directory $path has mode $perms" ;;
    *) files+="$perms $path"$'\n' ;;
  esac
done < <(dpkg-deb -c "$deb")
if ! diff -u <(sort <<<"$expected") <(sort <<<"${files%$'\n'}"); then
  fail "the package's files differ from the expected ones (- expected, + in the package)"
fi

# Every dependency, as package names without versions or alternatives.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g; /^$/d')
echo "Depends: $(tr '\n' ' ' <<<"$depends")"
# The files the programs need on this machine, each with what needs it: the
# libraries they link, and what they only open at run time (the font behind
# the plot's "Arial", fontconfig for looking faces up, cairo for PDF pictures,
# Qt's X11 platform plugin
# and its Russian dialog texts).
declare -A need
# The linker's cache read once: awk leaving a pipe early would break ldconfig's
# write now and then, and pipefail would end the check there without a word.
cache=$(ldconfig -p)
for bin in lumvex lumvex-plot; do
  for soname in $(objdump -p "$out/root/usr/bin/$bin" | awk '$1 == "NEEDED" { print $2 }'); do
    lib=$(awk -v s="$soname" '$1 == s && /x86-64/ { print $NF; exit }' <<<"$cache")
    if [ -n "$lib" ]; then need[$lib]="$bin"; else fail "$bin links $soname, which this machine lacks"; fi
  done
done
need[$(fc-match -f '%{file}' Arial)]="the plot's text"
# Opened by name in canvas/font_freetype.cpp.
lib=$(awk '$1 == "libfontconfig.so.1" && /x86-64/ { print $NF; exit }' <<<"$cache")
if [ -n "$lib" ]; then need[$lib]="the font lookup"; else fail "this machine lacks libfontconfig.so.1"; fi
# Opened by name in canvas/cairo_shared.cpp.
lib=$(awk '$1 == "libcairo.so.2" && /x86-64/ { print $NF; exit }' <<<"$cache")
if [ -n "$lib" ]; then need[$lib]="PDF pictures"; else fail "this machine lacks libcairo.so.2"; fi
# awk reads every line: head would leave dpkg-query writing into a closed
# pipe, and under pipefail its SIGPIPE fails the check now and then.
for pattern in '*/qt6/plugins/platforms/libqxcb.so' '*/qt6/translations/qtbase_ru.qm'; do
  need[$(dpkg-query -S "$pattern" | awk 'NR == 1 { print $2 }')]="the viewer"
done
# One query for all (each costs a pass over dpkg's file lists): a library
# found under /lib may be registered under /usr/lib.
declare -A real
for f in "${!need[@]}"; do real[$f]=$(readlink -f "$f"); done
owners=$(dpkg-query -S "${!need[@]}" "${real[@]}" 2>/dev/null || true)
for f in "${!need[@]}"; do
  pkg=$(awk -v a="$f" -v b="${real[$f]}" '$2 == a || $2 == b { sub(/:.*/, "", $1); print $1; exit }' <<<"$owners")
  if [ -z "$pkg" ]; then
    fail "${need[$f]}: no package owns $f"
  elif ! grep -qxF "$pkg" <<<"$depends"; then
    fail "${need[$f]} needs $f from $pkg, which is no dependency"
  fi
done

# The installed programs are stripped of their symbols.
for bin in lumvex lumvex-plot; do
  if readelf -S "$out/root/usr/bin/$bin" | grep -q '\.symtab'; then fail "$bin is not stripped"; fi
done
exit $status
