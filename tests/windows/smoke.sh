#!/usr/bin/env bash
# Runs the 64-bit Windows program's self-check (lumvex-selfcheck-x64.exe: the
# program plus its checks, selfcheck/) under Wine, in a Wine prefix of its own,
# once on each screen size below (each in an X server of its own), and takes
# screenshots at the sights the self-check names.
# Before them, the program itself (VIEWER_EXE) answers its command line there:
# --version and --help, a GUI program's text going where its standard output
# was sent (a file, a pipe), and an unknown option.
#   smoke.sh SELFCHECK_EXE SAMPLES_DIR OUT_DIR VIEWER_EXE VERSION COMMIT_SOURCE
# (COMMIT_SOURCE: the build's build_commit.cpp, naming the commit it was built from.)
# Passes when the command line answers as it should, and every run exits 0
# and its report ends in "N passed, 0 failed".
# Leaves OUT_DIR/smoke-report.txt, OUT_DIR/smoke.png (the plot),
# OUT_DIR/smoke-about.png (the About box over the empty window) and
# OUT_DIR/smoke-follow.png (a recording grown while its logger wrote it) for
# the first size, and the same with the size in the name
# (smoke-1024x768-report.txt, ...) for the others.
set -euo pipefail
exe=$(realpath "$1")
samples=$(realpath "$2")
out=$(mkdir -p "$3" && realpath "$3")
viewer=$(realpath "$4")
version=$5
commit=$(sed -n 's/.*return "\(.*\)";.*/\1/p' "$6")
# A common desktop, and a screen narrower than the window's template, where the
# window shrinks and moves during its first paint.
sizes=(1920x1080 1024x768)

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

start_x() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "smoke: Xvfb did not start"; exit 1; }
  export DISPLAY=":$(head -1 "$work/display")"
}

stop_x() {
  timeout 20 wineserver -w 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

start_x "${sizes[0]}"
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

status=0
cli_fail() { echo "smoke: FAIL: $*"; status=1; }
want="lumvex $version (commit $commit)"
rc=0
timeout 60 wine "$viewer" --version >"$work/version.txt" 2>"$work/version.err" || rc=$?
[ "$rc" = 0 ] || cli_fail "lumvex.exe --version exited with $rc"
[ "$(cat "$work/version.txt")" = "$want" ] || cli_fail "lumvex.exe --version wrote '$(cat "$work/version.txt")' into a file, not '$want'"
[ "$(timeout 60 wine "$viewer" --version | cat)" = "$want" ] || cli_fail "lumvex.exe --version wrote another text into a pipe"
help=$(timeout 60 wine "$viewer" --help) || cli_fail "lumvex.exe --help failed"
grep -q -- '^  --version ' <<<"$help" || cli_fail "lumvex.exe --help does not list --version: $help"
rc=0
timeout 60 wine "$viewer" --no-such-option >"$work/bad.txt" 2>"$work/bad.err" || rc=$?
[ "$rc" = 2 ] && [ ! -s "$work/bad.txt" ] && grep -q 'no-such-option' "$work/bad.err" ||
  cli_fail "an unknown option gave exit code $rc, output '$(cat "$work/bad.txt")', errors '$(cat "$work/bad.err")'"
echo "smoke: lumvex.exe --version: $(cat "$work/version.txt")"

# The recordings sit in a Cyrillic-named folder: only a program that opens
# files by their wide path can read them.
mkdir -p "$work/Записи"
args=()
for f in "$samples"/*.raz "$samples"/*.zar; do
  [ -e "$f" ] || continue
  cp "$f" "$work/Записи/"
  args+=("$(winpath "$work/Записи/$(basename "$f")")")
done

# One run of the self-check on the current X server. Returns 0 with a
# report, 3 when the run ended without one (hung and killed, or crashed).
run_once() {
  local size=$1 name=$2
  report="$work/report-$size.txt"
  shot="$work/shot-$size"
  rm -f "$report" "$report.partial" "$shot"-*
  # The viewer itself is started with the first two recordings, as "Open
  # with" or a drop on its icon starts it.
  timeout 120 wine "$exe" "$(winpath "$report")" --shot "$(winpath "$shot")" "${args[@]}" -- "${args[@]:0:2}" \
    >"$work/wine.log" 2>&1 &
  wine_pid=$!
  local started hung=0
  started=$(date +%s)
  # Each sight the self-check names: FLAG-NAME.ready, then FLAG-NAME.done.
  while kill -0 "$wine_pid" 2>/dev/null; do
    for ready in "$shot"-*.ready; do
      [ -e "$ready" ] || continue
      sight=${ready#"$shot"-}
      sight=${sight%.ready}
      picture="$out/$name-$sight.png"
      [ "$sight" = plot ] && picture="$out/$name.png"
      import -window root "$picture"
      echo "smoke: screenshot $picture"
      rm -f "$ready"
      touch "$shot-$sight.done"
    done
    # A run takes 10-20 s: one still going after 110 s is stuck. What is on
    # the screen then says where.
    if [ $hung = 0 ] && [ $(( $(date +%s) - started )) -ge 110 ]; then
      hung=1
      import -window root "$out/$name-stuck.png" 2>/dev/null || true
      echo "smoke: still running after 110 s; the screen is $out/$name-stuck.png, its windows:"
      xwininfo -root -children 2>/dev/null | grep '^ *0x' | grep -v 'has no name' || true
    fi
    sleep 0.1
  done
  rc=0
  wait "$wine_pid" || rc=$?
  if [ ! -e "$report" ]; then
    echo "smoke: no report (exit code $rc); the checks it made, and the step it was in:"
    cat "$report.partial" 2>/dev/null || echo "(none)"
    cat "$work/wine.log"
    return 3
  fi
  return 0
}

for size in "${sizes[@]}"; do
  name=smoke
  [ "$size" = "${sizes[0]}" ] || name="smoke-$size"
  echo "smoke: screen $size"
  [ -n "$xvfb_pid" ] || start_x "$size"
  outcome=0
  run_once "$size" "$name" || outcome=$?
  stop_x
  if [ $outcome = 3 ]; then
    # A run that stops answering is a fault, said above with the step it was in.
    status=1
    continue
  fi
  cp "$report" "$out/$name-report.txt"
  cat "$report"
  last=$(tail -1 "$report")
  if [ "$rc" != 0 ] || ! [[ $last =~ ^[0-9]+\ passed,\ 0\ failed$ ]]; then
    echo "smoke: failed on $size (exit code $rc)"
    status=1
  fi
done
exit $status
