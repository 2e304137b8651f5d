#!/usr/bin/env bash
# Runs the viewer's placement check (placement_test.cpp) under one window
# manager on an X server of its own (Xvfb, 1920 x 1080): without a panel, then
# with a panel reserving 40 pixels at the top, then at the bottom.
#   desktops.sh TEST_EXE OUT_DIR WM STARTS VIEWER PLOT [two-monitors]
# WM is openbox, fluxbox, icewm, xfwm4 (its compositor off) or metacity (as it
# starts by default, compositing). Screenshots go to OUT_DIR/WM-*.png.
# With two-monitors the desktop is two monitors side by side, 1920 x 1080 (the
# primary) and 1280 x 1024 (Xephyr's Xinerama heads, in an Xvfb), without a
# panel; the window is moved onto the second one.
set -euo pipefail
exe=$(realpath "$1")
out=$(mkdir -p "$2" && realpath "$2")
wm=$3 starts=$4 viewer=$(realpath "$5") plot=$(realpath "$6") layout=${7:-one-monitor}
here=$(dirname "$(realpath "$0")")
python=/usr/bin/python3  # Debian's, which has python3-xlib

work=$(mktemp -d /tmp/lumvex-desktop.XXXXXX)
pids=()
cleanup() {
  # The window manager runs in a process group of its own, with what it
  # started (dbus-run-session's bus), and goes with it.
  [ -n "${wm_group:-}" ] && kill -- "-$wm_group" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {
  local tenths=$1; shift
  for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

screen=1920x1080
[ "$layout" = two-monitors ] && screen=3300x1200  # room for Xephyr's two heads
Xvfb -displayfd 3 -screen 0 ${screen}x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 300 test -s "$work/display" || { echo "desktop: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
panels=(none top bottom)
primary=
if [ "$layout" = two-monitors ]; then
  Xephyr -displayfd 4 -screen 1920x1080 -screen 1280x1024 +xinerama -nolisten tcp 4>"$work/display2" 2>"$work/xephyr.log" &
  pids+=($!)
  wait_for 300 test -s "$work/display2" || { echo "desktop: Xephyr did not start"; cat "$work/xephyr.log"; exit 1; }
  export DISPLAY=":$(head -1 "$work/display2")"
  panels=(none)
  primary=1920x1080+0+0
fi
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING

# The window manager keeps its own files away from the viewer's HOME.
mkdir -p "$work/wm" -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
case $wm in
  openbox|fluxbox|icewm) command=("$wm") ;;
  # Its compositor would keep the window's picture when uncovered: no paint.
  xfwm4) command=(dbus-run-session xfwm4 --compositor=off) ;;
  metacity) command=(dbus-run-session metacity) ;;
  *) echo "desktop: unknown window manager $wm"; exit 2 ;;
esac
# No accessibility bus: GTK's (xfwm4, metacity) would start daemons that
# outlive the session.
HOME="$work/wm" XDG_CONFIG_HOME="$work/wm/config" XDG_CACHE_HOME="$work/wm/cache" XDG_DATA_HOME="$work/wm/data" \
  NO_AT_BRIDGE=1 GTK_A11Y=none setsid "${command[@]}" >"$work/wm.log" 2>&1 &
wm_group=$!
pids+=($wm_group)
wm_ready() { xprop -root _NET_SUPPORTED | grep -q _NET_FRAME_EXTENTS && xprop -root _NET_WORKAREA | grep -q =; }
wait_for 300 wm_ready || { echo "desktop: $wm did not start"; cat "$work/wm.log"; exit 1; }
sleep 0.5  # its own panel (fluxbox, icewm) in place

status=0
for panel in "${panels[@]}"; do
  dock=
  if [ "$panel" != none ]; then
    before=$(xprop -root _NET_WORKAREA)
    "$python" "$here/xclient.py" dock "$panel" 40 >"$work/dock.log" 2>&1 &
    dock=$!
    # The window manager takes the panel's room off the work area.
    wait_for 100 sh -c "[ \"\$(xprop -root _NET_WORKAREA)\" != '$before' ]" ||
      { echo "desktop: $wm did not make room for a panel at the $panel"; cat "$work/dock.log"; status=1; }
  fi
  rc=0
  LUMVEX_REAL_OUT="$out" LUMVEX_DESKTOP="$wm-$panel${primary:+-two-monitors}" LUMVEX_PRIMARY="$primary" LUMVEX_STARTS="$starts" LUMVEX_VIEWER="$viewer" \
    LUMVEX_PLOT="$plot" LUMVEX_XCLIENT="$python $here/xclient.py" QT_QPA_PLATFORM=xcb \
    timeout 600 "$exe" || rc=$?
  [ "$rc" = 0 ] || status=1
  if [ -n "$dock" ]; then
    before=$(xprop -root _NET_WORKAREA)
    kill "$dock"; wait "$dock" 2>/dev/null || true
    wait_for 100 sh -c "[ \"\$(xprop -root _NET_WORKAREA)\" != '$before' ]" || true
  fi
done
# The homes the viewer was given must still be empty.
left=$(find "$out" -path "$out/home-*" -mindepth 2 2>/dev/null || true)
if [ -n "$left" ]; then echo "desktop: the viewer wrote under HOME:"; echo "$left"; status=1; fi
exit $status
