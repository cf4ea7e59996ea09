#!/usr/bin/env bash
# The single-instance rule end to end, on the offscreen platform with a fresh data folder:
# - a second start with a photo exits 0 and the first instance opens the photo (it shows in
#   the first instance's recent files after it has ended);
# - a second start without an argument exits 0 and changes nothing;
# - the server name left by a killed first instance does not stop the next start.
# Usage: single_instance_e2e.sh PROGRAM PHOTO
set -euo pipefail
# In a sanitizer build the leak checker's scan of the threads' dynamic TLS can crash once the
# real program has loaded Qt's plug-ins, which ends it with 1: the real program is checked for
# memory errors here, its leaks by the in-process suites.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
program=$(realpath "$1")
photo=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# The socket lives in the runtime folder, named after the user, the display and the data
# folder: folders of our own keep this run apart from any other instance of the user.
export TMPDIR=$work/tmp XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run HOME=$work/home
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$TMPDIR" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
socket=$(printf '%s/Halvorn32-%s--%s' "$XDG_RUNTIME_DIR" "$(id -u)" \
    "$(printf '%s' "$XDG_DATA_HOME/Halvorn32/" | sha256sum | cut -c1-8)")
prefs=$XDG_DATA_HOME/Halvorn32/prefs.bin

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }

start_first() {  # start_first LOG [ARG]: starts a first instance, waits until it listens
    "$program" "${@:2}" >"$work/$1" 2>&1 &
    first=$!
    pids+=("$first")
    for _ in $(seq 200); do
        [[ -S $socket ]] && return 0
        kill -0 "$first" 2>/dev/null || fail "the first instance ended at once"
        sleep 0.1
    done
    fail "the first instance never listened"
}

stop_first() {  # ends the first instance in order and checks its exit status
    kill -TERM "$first"
    local status=0
    timeout 20 tail --pid="$first" -f /dev/null || fail "the first instance did not end"
    wait "$first" || status=$?
    [[ $status -eq 0 ]] || fail "the first instance ended with $status"
}

recent_files() {
    [[ -f $prefs ]] || return 0
    iconv -f UTF-16 -t UTF-8 "$prefs" | sed -n 's:.*<FILE>\(.*\)</FILE>.*:\1:p'
}

# 1. A second start without an argument changes nothing.
start_first first.log
before=$(md5sum "$prefs" 2>/dev/null || echo none)
timeout 20 "$program" >"$work/second-empty.log" 2>&1 || fail "second start without argument: $?"
sleep 0.5
after=$(md5sum "$prefs" 2>/dev/null || echo none)
[[ $before == "$after" ]] || fail "a second start without argument changed the preferences"
kill -0 "$first" 2>/dev/null || fail "the first instance ended"

# 2. A second start with a photo (named relative to its own working folder) hands it over.
photo_dir=$(cd "$(dirname "$photo")" && pwd)
photo_name=$(basename "$photo")
(cd "$photo_dir" && timeout 20 "$program" "$photo_name") >"$work/second-photo.log" 2>&1 ||
    fail "second start with a photo: $?"
for _ in $(seq 100); do
    recent_files | grep -qxF "$photo_dir/$photo_name" && break
    sleep 0.1
done
stop_first
recent_files | grep -qxF "$photo_dir/$photo_name" ||
    fail "the first instance did not open the handed-over photo"
[[ -S $socket ]] && fail "the first instance left its server name behind"

# 3. A killed first instance leaves its server name; the next start takes it over.
start_first killed.log
kill -9 "$first"
wait "$first" 2>/dev/null || true
[[ -S $socket ]] || fail "the killed instance left no server name (nothing to test)"
rm -f "$prefs"
start_first after-crash.log
sleep 1
kill -0 "$first" 2>/dev/null || fail "the start after a crash did not stay"
timeout 20 "$program" "$photo_dir/$photo_name" >"$work/third.log" 2>&1 ||
    fail "handing over to the new first instance: $?"
for _ in $(seq 100); do
    recent_files | grep -qxF "$photo_dir/$photo_name" && break
    sleep 0.1
done
stop_first
recent_files | grep -qxF "$photo_dir/$photo_name" ||
    fail "the new first instance did not open the handed-over photo"
echo "PASS"
