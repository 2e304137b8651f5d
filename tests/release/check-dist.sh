#!/usr/bin/env bash
# `make dist`'s tarball holds exactly the committed tree (every file with its
# executable bit, under lumvex-VERSION/), names the commit it was made from,
# and configures when unpacked; the commit it names is what its programs
# would print. Building and testing it whole is left to a release by hand:
# it costs a second `make test`.
#   check-dist.sh SOURCE_DIR VERSION SCRATCH
set -euo pipefail
source=$1 version=$2 scratch=$3
if [ ! -e "$source/.git" ] || ! git -C "$source" rev-parse -q --verify HEAD >/dev/null; then
  echo "skipped: $source is not a git checkout git can read (a tarball is made from a commit)"
  exit 77
fi
rm -rf "$scratch" && mkdir -p "$scratch"
status=0
fail() { echo "FAIL: $*"; status=1; }

tarball=$("$source/scripts/make-dist" "$scratch" 2>"$scratch/dist.err") || { cat "$scratch/dist.err"; exit 1; }
[ "$tarball" = "$scratch/lumvex-$version.tar.gz" ] || fail "make dist wrote '$tarball'"
prefix=lumvex-$version/

# Files and their modes against the commit (git keeps 644, 755 and links).
committed=$(git -C "$source" ls-tree -r --full-tree HEAD |
            awk -F'\t' '{ split($1, f, " "); m = f[1] == "100755" ? "x" : f[1] == "120000" ? "l" : "-"; print m " " $2 }' | sort)
archived=$(tar -tvzf "$tarball" | awk -v p="$prefix" '
  { path = $6; for (i = 7; i <= NF && $i != "->"; i++) path = path " " $i }
  substr(path, 1, length(p)) != p { print "outside " path; next }
  $1 ~ /^d/ { next }
  { m = $1 ~ /^l/ ? "l" : substr($1, 4, 1) == "x" ? "x" : "-"; print m " " substr(path, length(p) + 1) }' | sort)
if ! diff -u <(echo "$committed") <(echo "$archived") >"$scratch/files.diff"; then
  fail "the tarball's files differ from the commit's (- committed, + tarball):"
  cat "$scratch/files.diff"
fi
echo "$(wc -l <<<"$archived") files, as committed"
for f in LICENSE THIRD-PARTY.md NEWS.md README.md; do
  grep -qx -- "- $f" <<<"$archived" || fail "the tarball has no $f"
done

# The same commit twice gives the same bytes.
again=$(mktemp -d "$scratch/again.XXXXXX")
"$source/scripts/make-dist" "$again" >/dev/null 2>&1
cmp "$tarball" "$again/lumvex-$version.tar.gz" || fail "two tarballs of one commit differ"

# Unpacked, it configures and names its commit.
tar -xzf "$tarball" -C "$scratch"
tree=$scratch/lumvex-$version
head=$(git -C "$source" rev-parse --short HEAD)
[ "$(cat "$source/cmake/source-commit")" = '$Format:%(describe) %h$' ] ||
  fail "cmake/source-commit is '$(cat "$source/cmake/source-commit")', not the template build-commit.cmake reads"
read -r described hash <<<"$(sed 's/^ /- /' "$tree/cmake/source-commit")"
[ "$hash" = "$head" ] || fail "cmake/source-commit says '$(cat "$tree/cmake/source-commit")', not the commit $head"
if ! cmake -S "$tree" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release >"$scratch/configure.log" 2>&1; then
  fail "the unpacked tarball does not configure:"
  tail -20 "$scratch/configure.log"
else
  cmake --build "$scratch/build" --target lumvex_build_commit >"$scratch/build.log" 2>&1 || { fail "no commit source"; cat "$scratch/build.log"; }
  want=$head
  [ "$described" = - ] || want=$described
  grep -qF "return \"$want\";" "$scratch/build/base/build_commit.cpp" ||
    fail "a program built from the tarball would say: $(grep return "$scratch/build/base/build_commit.cpp"), not $want"
fi
exit $status
