#!/usr/bin/env bash
# The single-instance rule is scoped per user, desktop session and data folder, with the real
# window on two virtual X displays:
# - a start on the other display, with the same data folder, opens its own frame;
# - a start on the same display with another data folder opens its own frame;
# - a start on the same display with the same data folder hands its photo over and ends.
# Skips (exit 77) when Xvfb or xdotool is not installed.
# Usage: single_instance_displays.sh PROGRAM PHOTO
set -euo pipefail
program=$(realpath "$1")
photo=$(realpath "$2")
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
servers=()
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    # The servers end as asked, so that they take their lock files with them.
    for pid in "${servers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${servers[@]}"; do
        timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }

# Two displays of our own: each server takes the first free number itself and says which.
displays=()
for n in 1 2; do
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display-$n" \
        >"$work/xvfb-$n.log" 2>&1 &
    servers+=("$!")
    for _ in $(seq 200); do
        [[ -s $work/display-$n ]] && break
        sleep 0.05
    done
    [[ -s $work/display-$n ]] || fail "display $n could not be started"
    displays+=(":$(head -n 1 "$work/display-$n")")
done
one=${displays[0]}
two=${displays[1]}

# One user session: one runtime and temporary folder for every start.
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp HOME=$work/home QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" "$HOME" "$work/data" "$work/other"
chmod 700 "$XDG_RUNTIME_DIR"

socket_of() {  # socket_of DISPLAY DATA_HOME
    printf '%s/Halvorn32-%s-%s-%s' "$XDG_RUNTIME_DIR" "$(id -u)" "$1" \
        "$(printf '%s' "$2/Halvorn32/" | sha256sum | cut -c1-8)"
}
recent_files() {  # recent_files DATA_HOME
    local prefs=$1/Halvorn32/prefs.bin
    [[ -f $prefs ]] || return 0
    iconv -f UTF-16 -t UTF-8 "$prefs" | sed -n 's:.*<FILE>\(.*\)</FILE>.*:\1:p'
}
# start LOG DISPLAY DATA_HOME [PHOTO]: a start that stays and listens on its own name.
start() {
    DISPLAY=$2 XDG_DATA_HOME=$3 "$program" "${@:4}" >"$work/$1.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local socket
    socket=$(socket_of "$2" "$3")
    for _ in $(seq 300); do
        [[ -S $socket ]] && return 0
        kill -0 "$pid" 2>/dev/null || fail "$1 ended at once (handed over?)"
        sleep 0.1
    done
    fail "$1 never listened on $socket"
}
frames_on() {  # frames_on DISPLAY: how many frames show there
    DISPLAY=$1 xdotool search --onlyvisible --name "^Halvorn 3\.2" 2>/dev/null | wc -l
}

start first "$one" "$work/data"
start other-display "$two" "$work/data" "$photo"
start other-data "$one" "$work/other" "$photo"
for _ in $(seq 100); do
    [[ $(frames_on "$two") -ge 1 && $(frames_on "$one") -ge 2 ]] && break
    sleep 0.1
done
[[ $(frames_on "$two") -eq 1 ]] || fail "no frame of its own on the other display"
[[ $(frames_on "$one") -eq 2 ]] || fail "no frame of its own for the other data folder"
for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || fail "a start ended"; done

# The same display and data folder: handed over to the first, which opens the photo.
copy=$work/handed.jpg
cp "$photo" "$copy"
DISPLAY=$one XDG_DATA_HOME=$work/data timeout 30 "$program" "$copy" >"$work/handing.log" 2>&1 ||
    fail "the start that hands over ended with $?"
for _ in $(seq 100); do
    recent_files "$work/data" | grep -qxF "$copy" && break
    sleep 0.1
done
recent_files "$work/data" | grep -qxF "$copy" || fail "the first frame did not open the photo"
recent_files "$work/other" | grep -qxF "$copy" && fail "the other data folder's frame opened it"
[[ $(frames_on "$one") -eq 2 ]] || fail "the handing start showed a frame"

for pid in "${pids[@]}"; do
    kill -TERM "$pid"
    status=0
    timeout 30 tail --pid="$pid" -f /dev/null || fail "a frame did not end"
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "a frame ended with $status"
done
pids=()
echo "PASS"
