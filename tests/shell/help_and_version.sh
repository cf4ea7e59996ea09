#!/usr/bin/env bash
# `halvorn --help` and `halvorn --version` print and end with 0 without opening a window:
# without any display, and on a virtual X display (when xvfb-run is installed).
# Usage: help_and_version.sh PROGRAM VERSION
set -euo pipefail
program=$1
version=$2
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run HOME=$work
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

check() {  # check LABEL: both options answer at once and nothing else starts
    local out status
    for option in --help -h; do
        status=0
        out=$(timeout 10 "$program" "$option" 2>"$work/err") || status=$?
        [[ $status -eq 0 ]] || { echo "FAIL ($1): $option ended with $status"; cat "$work/err"; exit 1; }
        [[ $out == "Usage: halvorn "* ]] || { echo "FAIL ($1): $option printed: $out"; exit 1; }
    done
    status=0
    out=$(timeout 10 "$program" --version 2>"$work/err") || status=$?
    [[ $status -eq 0 && $out == "halvorn $version" ]] ||
        { echo "FAIL ($1): --version gave $status: $out"; cat "$work/err"; exit 1; }
    [[ ! -e $XDG_DATA_HOME ]] || { echo "FAIL ($1): the program started"; exit 1; }
    echo "ok: $1"
}

if [[ -n "${HALVORN_INSIDE_XVFB:-}" ]]; then
    QT_QPA_PLATFORM=xcb check "X display"
    exit 0
fi
(unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; check "no display")
if command -v xvfb-run >/dev/null; then
    HALVORN_INSIDE_XVFB=1 timeout 60 xvfb-run -a -n 120 -s "-nolisten tcp" bash "$0" "$@"
fi
echo "PASS"
