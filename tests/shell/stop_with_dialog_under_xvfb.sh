#!/usr/bin/env bash
# A termination signal (SIGTERM, SIGINT, SIGHUP) while a dialog or a message box of a session
# is open ends the program in order: exit status 0, the run's temporary folder removed, no
# report of a bad free. One start per kind of box, on a virtual X display. Skips (exit 77)
# when xvfb-run or xdotool is not installed.
# Usage: stop_with_dialog_under_xvfb.sh PROGRAM PHOTO
set -euo pipefail
program=$(realpath "$1")
photo=$(realpath "$2")
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
if [[ -z "${HALVORN_INSIDE_XVFB:-}" ]]; then
    export HALVORN_INSIDE_XVFB=1
    exec timeout 300 xvfb-run -a -n 120 -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$0" "$@"
fi
# In a sanitizer build the leak checker's scan of the threads' dynamic TLS can crash once the
# real program has loaded Qt's plug-ins: the real program is checked for memory errors here,
# its leaks by the in-process suites.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb

# A PNG whose header claims 23171 x 23171 pixels: refused with "Out of Memory" when opened.
/usr/bin/python3 - "$work/too-large.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
header = struct.pack('>IIBBBBB', 23171, 23171, 8, 2, 0, 0, 0)
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                              chunk(b'IDAT', zlib.compress(b'\0' * 64)) + chunk(b'IEND', b''))
PY

fail() { echo "FAIL ($case): $*"; cat "$run/log" 2>/dev/null; exit 1; }

# stop_while CASE SIGNAL TITLE KEYS ARGUMENT: starts the program with ARGUMENT in folders of its
# own, presses KEYS in its frame (none: the box comes by itself), waits for a window titled
# TITLE (an extended regular expression), sends SIGNAL and checks how the program ended.
stop_while() {
    case=$1
    local signal=$2 title=$3 keys=$4 argument=$5
    run=$work/$case
    mkdir -p "$run/tmp" "$run/data" "$run/runtime" "$run/home"
    chmod 700 "$run/runtime"
    TMPDIR=$run/tmp XDG_DATA_HOME=$run/data XDG_RUNTIME_DIR=$run/runtime HOME=$run/home \
        "$program" "$argument" >"$run/log" 2>&1 &
    pid=$!
    local frame
    frame=$(timeout 60 xdotool search --sync --onlyvisible --name "^Halvorn 3\.2" | head -1) ||
        fail "no frame window appeared"
    if [[ -n $keys ]]; then
        sleep 0.5
        xdotool windowfocus --sync "$frame" key $keys
    fi
    timeout 60 xdotool search --sync --onlyvisible --name "$title" >/dev/null ||
        fail "no window titled $title appeared"
    sleep 0.3
    [[ -d $(echo "$run"/data/Halvorn32/TEMP/run-*) ]] || fail "the run has no temporary folder"
    kill -"$signal" "$pid"
    local status=0
    timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end after SIG$signal"
    wait "$pid" || status=$?
    pid=
    [[ $status -eq 0 ]] || fail "exit status $status after SIG$signal"
    if grep -qE "free\(\)|double free|invalid pointer|AddressSanitizer|runtime error" "$run/log"; then
        fail "a memory error was reported"
    fi
    compgen -G "$run/data/Halvorn32/TEMP/run-*" >/dev/null && fail "the temporary folder is left"
    echo "ok: $case (SIG$signal)"
}

# The photo's resolution is no multiple of the first-start machine's: Final Process asks.
stop_while out-of-memory TERM '^Error$' '' "$work/too-large.png"
stop_while failed-paste INT '^Paste Error$' 'ctrl+v' "$photo"
stop_while resolution-question HUP '^Halvorn$' 'F5' "$photo"
stop_while open-dialog TERM '^(Open|Open Image)$' 'ctrl+o' "$photo"
echo "PASS"
