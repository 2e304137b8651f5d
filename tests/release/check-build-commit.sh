#!/usr/bin/env bash
# The commit the programs name in --version, as cmake/build-commit.cmake finds
# it, in each place a source tree can be: a checkout (untagged, tagged, with
# changes, past a tag), a tarball made by git archive as `make dist` makes it,
# a tree unpacked inside some other checkout, a plain copy.
#   check-build-commit.sh SOURCE_DIR SCRATCH
set -euo pipefail
script=$1/cmake/build-commit.cmake
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
status=0
git() { command git -c user.name=Test -c user.email=test@example.invalid -c init.defaultBranch=main "$@"; }

# What the programs built from DIR would say.
commit_of() {
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$scratch/out.cpp" -P "$script"
  sed -n 's/.*return "\(.*\)";.*/\1/p' "$scratch/out.cpp"
}
expect() {  # WHAT DIR WANT
  local got
  got=$(commit_of "$2")
  if [ "$got" = "$3" ]; then echo "ok: $1: $got"; else echo "FAIL: $1: '$got', expected '$3'"; status=1; fi
}

repo=$scratch/repo
mkdir -p "$repo/cmake" "$repo/src"
# The template and attribute of the source tree (written out: in a tarball the
# tree's own copy is already filled in). check-dist.sh checks the tree's own.
template='$Format:%(describe) %h$'
echo "$template" >"$repo/cmake/source-commit"
echo 'cmake/source-commit export-subst' >"$repo/.gitattributes"
echo one >"$repo/src/file.txt"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" commit -qm one
first=$(git -C "$repo" rev-parse --short HEAD)
expect "untagged checkout" "$repo" "$first"
git -C "$repo" tag -a v9.9 -m v9.9
expect "checkout at a tag" "$repo" v9.9
echo changed >"$repo/src/file.txt"
expect "checkout with changes" "$repo" v9.9-dirty
git -C "$repo" commit -qam two
second=$(git -C "$repo" rev-parse --short HEAD)
expect "checkout past a tag" "$repo" "v9.9-1-g$second"

# A tarball as `make dist` makes one: git archive writes the commit in.
mkdir -p "$scratch/tarball"
git -C "$repo" archive --prefix=unpacked/ HEAD | tar -x -C "$scratch/tarball"
expect "tarball past a tag" "$scratch/tarball/unpacked" "v9.9-1-g$second"
git -C "$repo" tag -d v9.9 >/dev/null
rm -rf "$scratch/tarball" && mkdir -p "$scratch/tarball"
git -C "$repo" archive --prefix=unpacked/ HEAD | tar -x -C "$scratch/tarball"
expect "tarball without a tag" "$scratch/tarball/unpacked" "$second"

# The same tarball unpacked inside a checkout must not take that checkout's commit.
rm -rf "$repo/unpacked"
mkdir -p "$repo/unpacked/cmake"
echo "$template" >"$repo/unpacked/cmake/source-commit"
expect "copy inside another checkout" "$repo/unpacked" unknown
rm "$repo/unpacked/cmake/source-commit"
expect "tree without the commit file" "$repo/unpacked" unknown
printf 'garbage "quoted"; text\n' >"$repo/unpacked/cmake/source-commit"
expect "a commit file of garbage" "$repo/unpacked" unknown
exit $status
