#!/usr/bin/env bash
# Runs the 64-bit Windows program's self-check (lumvex-selfcheck-x64.exe: the
# program plus its checks, selfcheck/) under Wine, in an X server and a Wine
# prefix of its own, and takes a screenshot while the plot is shown.
#   smoke.sh SELFCHECK_EXE SAMPLES_DIR OUT_DIR
# Passes when the program exits 0 and its report ends in "N passed, 0 failed".
# Leaves OUT_DIR/smoke-report.txt and OUT_DIR/smoke.png.
set -euo pipefail
exe=$(realpath "$1")
samples=$(realpath "$2")
out=$(mkdir -p "$3" && realpath "$3")

work=$(mktemp -d /tmp/lumvex-smoke.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Unix path -> the same file through Wine's Z: drive.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "smoke: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# A fresh prefix for every run: nothing from an earlier run or the user leaks in.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
timeout 180 wine wineboot --init >/dev/null 2>&1 || { echo "smoke: wineboot failed"; exit 1; }
timeout 60 wineserver -w
# Without a window manager Wine draws the frame and caption itself.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
timeout 60 wineserver -w
# Wine's own Tahoma gives "MS Shell Dlg" (and so dialog units) Windows' metrics.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
echo "smoke: Wine prefix ready in $(( $(date +%s) - start )) s"

# The recordings sit in a Cyrillic-named folder: only a program that opens
# files by their wide path can read them.
mkdir -p "$work/Записи"
args=()
for f in "$samples"/*.raz "$samples"/*.zar; do
  [ -e "$f" ] || continue
  cp "$f" "$work/Записи/"
  args+=("$(winpath "$work/Записи/$(basename "$f")")")
done

report="$work/report.txt"
shot="$work/shot"
timeout 120 wine "$exe" "$(winpath "$report")" --shot "$(winpath "$shot")" "${args[@]}" >"$work/wine.log" 2>&1 &
wine_pid=$!
for _ in $(seq 900); do
  if [ -e "$shot.ready" ]; then
    import -window root "$out/smoke.png"
    touch "$shot.done"
    break
  fi
  kill -0 "$wine_pid" 2>/dev/null || break
  sleep 0.1
done
rc=0
wait "$wine_pid" || rc=$?

[ -e "$report" ] && cp "$report" "$out/smoke-report.txt"
if [ ! -e "$report" ]; then
  echo "smoke: no report (exit code $rc)"; cat "$work/wine.log"; exit 1
fi
cat "$report"
[ -e "$out/smoke.png" ] && echo "smoke: screenshot $out/smoke.png"
last=$(tail -1 "$report")
if [ "$rc" != 0 ] || ! [[ $last =~ ^[0-9]+\ passed,\ 0\ failed$ ]]; then
  echo "smoke: failed (exit code $rc)"
  exit 1
fi
