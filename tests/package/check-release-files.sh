#!/usr/bin/env bash
# What the package says of itself follows the one home of each fact: the
# version, the maintainer and the project's address (project() and
# LUMVEX_MAINTAINER in CMakeLists.txt), the licence (LICENSE). The copyright
# file is in Debian's machine-readable form with LICENSE's text; the release
# notes and THIRD-PARTY.md are the repository's, and THIRD-PARTY.md has a row
# for every package the programs depend on.
#   check-release-files.sh OUT SOURCE_DIR VERSION MAINTAINER HOMEPAGE
set -euo pipefail
out=$1 source=$2 version=$3 maintainer=$4 homepage=$5
deb=$out/lumvex.deb
doc=$out/root/usr/share/doc/lumvex
status=0
fail() { echo "FAIL: $*"; status=1; }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', not $version"
[ "$(field Maintainer)" = "$maintainer" ] || fail "the package's maintainer is '$(field Maintainer)'"
[ "$(field Homepage)" = "$homepage" ] || fail "the package's homepage is '$(field Homepage)'"
changelog=$(zcat "$doc/changelog.gz")
[ "$(head -1 <<<"$changelog")" = "lumvex ($version) unstable; urgency=medium" ] ||
  fail "the changelog begins '$(head -1 <<<"$changelog")'"
grep -qF -- " -- $maintainer  " <<<"$changelog" || fail "the changelog is not signed by $maintainer"

# The copyright file: header, one paragraph for all files, the licence's text.
copyright=$doc/copyright
header=$(sed '/^$/q' "$copyright")
value() { sed -n "s/^$1: //p" <<<"$2"; }
[ "$(value Format "$header")" = https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/ ] ||
  fail "the copyright file is not in the machine-readable format"
[ "$(value Upstream-Contact "$header")" = "$maintainer" ] || fail "Upstream-Contact is '$(value Upstream-Contact "$header")'"
[ "$(value Source "$header")" = "$homepage" ] || fail "Source is '$(value Source "$header")'"
files=$(awk '/^Files: \*$/ { p = 1 } p && /^$/ { exit } p' "$copyright")
licence_line=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
[ "$(value Copyright "$files")" = "$licence_line" ] || fail "the copyright is '$(value Copyright "$files")', LICENSE says '$licence_line'"
name=$(value License "$files")
[ -n "$name" ] || fail "no licence for the files"
# The stand-alone paragraph of that licence, with the format's indent and " ." undone.
text=$(awk -v n="License: $name" 'prev == "" && $0 == n { p = 1; next } p && /^[^ ]/ { exit } p { print } { prev = $0 }' "$copyright" | sed 's/^ //; s/^\.$//')
diff -u <(sed -n '/^Permission /,$p' "$source/LICENSE") <(echo "$text") || fail "the licence paragraph is not LICENSE's text"

# The documents are the repository's.
zcat "$doc/NEWS.md.gz" | cmp - "$source/NEWS.md" || fail "NEWS.md.gz is not NEWS.md"
zcat "$doc/THIRD-PARTY.md.gz" | cmp - "$source/THIRD-PARTY.md" || fail "THIRD-PARTY.md.gz is not THIRD-PARTY.md"

# Every dependency's source package (gcc-12 counts as gcc) is in THIRD-PARTY.md's
# table of the Debian package, as its last column.
listed=$(sed -n '/^## The Debian package/,/^## /p' "$source/THIRD-PARTY.md" | sed -n 's/^|.*| `\([^`]*\)` |$/\1/p')
for pkg in $(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g; /^$/d' | sort -u); do
  src=$(dpkg-query -W -f='${source:Package}' "$pkg" 2>/dev/null || true)
  [ -n "$src" ] || { fail "$pkg, a dependency, is not installed here"; continue; }
  src=$(sed -E 's/-[0-9]+(\.[0-9]+)*$//' <<<"$src")
  if grep -qxF "$src" <<<"$listed"; then echo "$pkg: $src is listed"; else fail "THIRD-PARTY.md has no row for $src (the package depends on $pkg)"; fi
done
exit $status
