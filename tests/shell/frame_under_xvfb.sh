#!/usr/bin/env bash
# Starts the desktop program on a virtual X display with a photo, checks that its frame shows
# titled "Halvorn 3.2", takes a screenshot, closes it with the quit key and checks that it ends
# cleanly with 0. Skips (exit 77) when xvfb-run is not installed.
# Usage: frame_under_xvfb.sh PROGRAM PHOTO SCREENSHOT
set -euo pipefail
program=$1
photo=$2
shot=$3
if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi
if [[ -z "${HALVORN_INSIDE_XVFB:-}" ]]; then
    export HALVORN_INSIDE_XVFB=1
    exec timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# In a sanitizer build the leak checker's scan of the threads' dynamic TLS can crash once the
# real program has loaded Qt's plug-ins (more threads on xcb), which ends the program with 1:
# the real program is checked for memory errors here, its leaks by the in-process suites.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A temporary folder of our own holds the single-instance name: a program the user runs
# meanwhile is never handed the photo.
export TMPDIR=$work/tmp XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run HOME=$work/home
export QT_QPA_PLATFORM=xcb
mkdir -p "$TMPDIR" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"

"$program" "$photo" >"$work/log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Halvorn 3\.2" | head -1) || {
    echo "no frame window appeared"; cat "$work/log"; kill "$pid" 2>/dev/null; exit 1; }
title=$(xdotool getwindowname "$window")
echo "frame: $title"
[[ $title == "Halvorn 3.2"* ]] || { echo "unexpected title"; exit 1; }
geometry=$(xwininfo -id "$window" | grep -E 'Width|Height' | tr -s ' ')
echo "$geometry"
sleep 1.5
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
echo "screenshot: $shot"

# The session holds a photo just opened and nothing else: the frame closes without asking.
xdotool windowfocus --sync "$window" key ctrl+q
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not end after the quit key"; kill "$pid"; exit 1
fi
wait "$pid" && status=0 || status=$?
[[ $status -eq 0 ]] || { echo "exit status $status"; cat "$work/log"; exit 1; }
# The photo was opened in the second session and went into the recent files.
iconv -f UTF-16 -t UTF-8 "$XDG_DATA_HOME/Halvorn32/prefs.bin" | grep -q "$(basename "$photo")" ||
    { echo "the photo is not in the recent files"; exit 1; }
echo "ended cleanly"
