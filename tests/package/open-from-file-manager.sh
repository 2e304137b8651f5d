#!/usr/bin/env bash
# Opening a recording the way a file manager does (xdg-open through the
# registered type and desktop entry) starts the packaged viewer with that
# file's path as its argument, and the viewer draws it; a real X server with
# a window manager shows its window. The screenshot is OUT/open-from-file-manager/opened.png.
#   open-from-file-manager.sh OUT SAMPLES_DIR
set -euo pipefail
out=$1 samples=$2
source "$(dirname "$0")/desktop-env.sh"
scratch=$out/open-from-file-manager
register_package "$out/root" "$scratch"
export PATH=$out/root/usr/bin:$PATH
unset WAYLAND_DISPLAY
mkdir -p "$scratch/Записи 2026"
file="$scratch/Записи 2026/разряд №1.raz"  # a path with spaces and Cyrillic, as users name them
cp "$samples/li-ion-discharge.raz" "$file"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
read -r -t 30 display <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
pids+=("$(pgrep -n -x Xvfb -P $$ || true)")
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
# A window mapped before the window manager is up stays unmanaged, and
# activating it later fails: wait until openbox announces itself.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

xdg-open "$file" >"$scratch/xdg-open.log" 2>&1 &
opener=$!
pids+=($opener)
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Lumvex' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAIL: no Lumvex window within 10 s"
  cat "$scratch/xdg-open.log"
  exit 1
fi
# The viewer opens the file it was given once its window is up: the empty
# window (a strip 50 pixels high) grows to the plot.
height=0
for _ in $(seq 100); do
  height=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
  [ "${height:-0}" -gt 300 ] && break
  sleep 0.1
done
sleep 1  # the paint after the growth
import -window root "$scratch/opened.png"

status=0
pid=$(xdotool getwindowpid "$window")
mapfile -d '' argv <"/proc/$pid/cmdline"
echo "started: ${argv[*]}"
[ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$out/root/usr/bin/lumvex")" ] ||
  { echo "FAIL: the window belongs to $(readlink -f "/proc/$pid/exe"), not the packaged viewer"; status=1; }
[ ${#argv[@]} -eq 2 ] && [ "${argv[1]}" = "$file" ] ||
  { echo "FAIL: the viewer was not given exactly the opened file"; status=1; }
[ "${height:-0}" -gt 300 ] || { echo "FAIL: the window stayed ${height:-?} pixels high: the file was not drawn"; status=1; }
# The first curve's colour (0, 0, 223) is on the screen.
curve=$(convert "$scratch/opened.png" -fill black +opaque 'rgb(0,0,223)' -fill white -opaque 'rgb(0,0,223)' \
  -format '%[fx:round(mean*w*h)]' info:)
echo "window height $height, $curve pixels of the first curve's colour"
[ "$curve" -gt 100 ] || { echo "FAIL: the opened recording's curve is not on the screen"; status=1; }

# Escape ends the viewer, and with it xdg-open.
xdotool windowactivate --sync "$window" key Escape
for _ in $(seq 50); do
  kill -0 "$opener" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$opener" 2>/dev/null; then
  echo "FAIL: the viewer did not end on Escape"
  status=1
else
  wait "$opener" || { echo "FAIL: xdg-open reported a failure"; cat "$scratch/xdg-open.log"; status=1; }
fi
exit $status
