#!/usr/bin/env bash
# Builds the Debian package from the build tree, as `make package` does, into
# OUT, and unpacks it into OUT/root for the checks that look at its files.
#   build-package.sh BUILD_DIR OUT
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/lumvex_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one lumvex_*.deb in $out"; ls "$out"; exit 1; }
ln -s "$(basename "${debs[0]}")" "$out/lumvex.deb"
dpkg-deb -x "${debs[0]}" "$out/root"
echo "built ${debs[0]}"
