#!/usr/bin/env bash
# `PROGRAM --version` succeeds without a display and prints one line: its
# name, the version of project() and the commit the source tree describes now
# (as cmake/build-commit.cmake finds it, so a program built before the last
# commit fails here: it would name another commit).
#   check-version.sh PROGRAM NAME VERSION SOURCE_DIR SCRATCH
set -euo pipefail
program=$1 name=$2 version=$3 source=$4 scratch=$5
mkdir -p "$scratch"
cmake -DSOURCE_DIR="$source" -DOUTPUT="$scratch/commit.cpp" -P "$source/cmake/build-commit.cmake"
commit=$(sed -n 's/.*return "\(.*\)";.*/\1/p' "$scratch/commit.cpp")
[ -n "$commit" ] || { echo "FAIL: no commit in $scratch/commit.cpp"; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version) ||
  { echo "FAIL: $name --version exited with $?"; exit 1; }
want="$name $version (commit $commit)"
echo "$out"
[ "$out" = "$want" ] || { echo "FAIL: expected '$want'"; exit 1; }
