#!/usr/bin/env bash
# The warnings the window gives once at start, on a virtual X display:
# - a damaged prefs.bin: one message; the file stays as it was while nothing writes the
#   preferences;
# - a missing language library (the program started from a folder without HV_ENU.lng): one
#   message, and the program runs on its own English texts.
# Each run ends with SIGTERM and must end with 0. Skips (exit 77) without xvfb-run or xdotool.
# Usage: start_warnings_under_xvfb.sh PROGRAM WORK_ROOT
set -euo pipefail
program=$(realpath "$1")
root=$(realpath -m "$2")
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
if [[ -z "${HALVORN_INSIDE_XVFB:-}" ]]; then
    export HALVORN_INSIDE_XVFB=1
    exec timeout 240 xvfb-run -a -n 120 -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$0" "$@"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$root"
work=$(mktemp -d "$root/start-warnings.XXXXXX")
pid=
cleanup() {
    [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb

fail() { echo "FAIL ($case): $*"; cat "$run/log" 2>/dev/null; exit 1; }

# start CASE PROGRAM: starts PROGRAM with folders of its own below $work/CASE.
start() {
    case=$1
    run=$work/$case
    mkdir -p "$run/tmp" "$run/data/Halvorn32" "$run/runtime" "$run/home"
    chmod 700 "$run/runtime"
}
launch() {
    TMPDIR=$run/tmp XDG_DATA_HOME=$run/data XDG_RUNTIME_DIR=$run/runtime HOME=$run/home \
        "$1" >"$run/log" 2>&1 &
    pid=$!
}

# expect_one_warning TITLE: the box comes once; Return answers it and no second one follows.
expect_one_warning() {
    local box
    box=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1) ||
        fail "no warning titled $1"
    sleep 0.3
    xdotool windowfocus --sync "$box" key Return
    for _ in $(seq 20); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || break
        sleep 0.1
    done
    sleep 1
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && fail "a second warning"
    return 0
}

stop() {
    kill -TERM "$pid"
    local status=0
    timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end"
    wait "$pid" || status=$?
    pid=
    [[ $status -eq 0 ]] || fail "exit status $status"
}

# 1. A damaged preferences file.
start damaged-preferences
prefs=$run/data/Halvorn32/prefs.bin
printf 'not a preferences document \x00\xff' >"$prefs"
before=$(md5sum <"$prefs")
launch "$program"
expect_one_warning "Preferences Not Read"
[[ $(md5sum <"$prefs") == "$before" ]] || fail "the damaged file was changed"
stop
[[ $(md5sum <"$prefs") == "$before" ]] || fail "the damaged file was changed at exit"
echo "ok: $case"

# 2. No language library: the program's own folder without HV_ENU.lng.
start missing-language
app=$run/app
mkdir -p "$app"
for entry in "$(dirname "$program")"/*; do
    name=$(basename "$entry")
    [[ $name == HV_ENU.lng || $name == "$(basename "$program")" ]] && continue
    ln -s "$entry" "$app/$name"
done
# The program finds its folder by its own file: a link would lead back to the build.
ln "$program" "$app/halvorn" 2>/dev/null || cp "$program" "$app/halvorn"
launch "$app/halvorn"
expect_one_warning "Language Library Missing"
timeout 30 xdotool search --sync --onlyvisible --name "^Halvorn 3\.2" >/dev/null ||
    fail "the frame has no English title"
stop
echo "ok: $case"
echo "PASS"
