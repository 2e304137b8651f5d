#!/usr/bin/env bash
# Runs the real-display checks of the viewer (real_display_test.cpp) on an X
# server of their own (Xvfb, 1920 x 1080) under a real window manager
# (openbox): once at 100 %, then on desktops scaled to 200 % and 150 %. Each run
# has a fresh, empty HOME and must leave it empty.
#   real_display.sh TEST_EXE OUT_DIR
# Leaves the screenshots in OUT_DIR (openbox-100-*.png, openbox-200-*.png, ...).
set -euo pipefail
exe=$(realpath "$1")
out=$(mkdir -p "$2" && realpath "$2")

work=$(mktemp -d /tmp/lumvex-real-display.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls `cmd` every 0.1 s for at most `tenths` tenths of a second.
wait_for() {
  local tenths=$1; shift
  for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 300 test -s "$work/display" || { echo "real-display: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING

# The window manager keeps its own files away from the viewer's HOME.
mkdir -p "$work/wm"
HOME="$work/wm" XDG_CONFIG_HOME="$work/wm/config" XDG_CACHE_HOME="$work/wm/cache" XDG_DATA_HOME="$work/wm/data" \
  openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTED | grep -q _NET_FRAME_EXTENTS; }
wait_for 300 wm_ready || { echo "real-display: openbox did not start"; cat "$work/openbox.log"; exit 1; }

mkdir -m 700 "$work/runtime"
status=0
run() {
  local scale=$1 filter=$2
  local home="$work/home-$scale"
  mkdir -p "$home"
  echo "real-display: desktop at ${scale}x ($filter)"
  local rc=0
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
      XDG_RUNTIME_DIR="$work/runtime" LUMVEX_REAL_OUT="$out" QT_QPA_PLATFORM=xcb \
      QT_SCALE_FACTOR="$scale" \
      timeout 240 "$exe" --gtest_filter="$filter" || rc=$?
  local left
  left=$(find "$home" -mindepth 1)
  if [ -n "$left" ]; then
    echo "real-display: the viewer wrote under HOME at ${scale}x:"; echo "$left"; rc=1
  fi
  [ "$rc" = 0 ] || status=1
}
run 1 'RealDesktop.*'
run 2 'ScaledDesktop.*'
run 1.5 'ScaledDesktop.*'
echo "real-display: screenshots in $out"
exit $status
