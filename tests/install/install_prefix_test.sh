#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed programs from there with a
# fresh data folder: the installed layout must find its application folder on its own.
#   install_prefix_test.sh BUILD_DIR PHOTO
set -euo pipefail
build=$1
photo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/halvorn-cli share/halvorn/languages.xml share/halvorn/HV_ENU.lng \
    share/halvorn/HV_ENU.mtl share/halvorn/HV_ENU.mch share/halvorn/MATERIAL/FR1000.BMP \
    share/halvorn/help/HV_ENU/getting-started.html share/halvorn/help/HV_DEU/getting-started.html \
    share/applications/org.halvorn.Halvorn.desktop share/metainfo/org.halvorn.Halvorn.metainfo.xml \
    share/mime/packages/halvorn.xml share/bash-completion/completions/halvorn-cli \
    share/man/man1/halvorn.1.gz share/man/man1/halvorn-cli.1.gz share/doc/halvorn/copyright \
    share/icons/hicolor/48x48/apps/org.halvorn.Halvorn.png \
    share/icons/hicolor/scalable/apps/org.halvorn.Halvorn.svg; do
    [[ -e "$prefix/$f" ]] || { echo "not installed: $f" >&2; exit 1; }
done
[[ -x "$build/bin/halvorn" && ! -x "$prefix/bin/halvorn" ]] && { echo "halvorn not installed" >&2; exit 1; }

export XDG_DATA_HOME="$work/data"
export QT_QPA_PLATFORM=offscreen
"$prefix/bin/halvorn-cli" --version
"$prefix/bin/halvorn-cli" materials | grep -q .
"$prefix/bin/halvorn-cli" process "$photo" --out "$work/out" --quiet
ls "$work/out" | grep -q '(ENGR)'
# The installed program copied its libraries into the fresh data folder.
[[ -f "$XDG_DATA_HOME/Halvorn32/HV_ENU.mtl" ]]

# The installed window starts on its own application folder too: it copies the libraries into
# a fresh data folder, and a termination signal ends it in order. Runtime and temporary folders
# of its own: a window the user has open, or another run of the tests, is never handed over to.
if [[ -x "$prefix/bin/halvorn" ]]; then
    export XDG_DATA_HOME="$work/window-data" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
    export HOME="$work/home"
    mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    # (In a sanitizer build the leak checker's TLS scan can crash on Qt's plug-ins at exit.)
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$prefix/bin/halvorn" &
    pid=$!
    for _ in $(seq 100); do
        [[ -f "$XDG_DATA_HOME/Halvorn32/HV_ENU.mtl" ]] && break
        sleep 0.1
    done
    sleep 0.5
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || { echo "the installed window ended with $status" >&2; exit 1; }
    [[ -f "$XDG_DATA_HOME/Halvorn32/HV_ENU.mch" ]] || { echo "the installed window found no libraries" >&2; exit 1; }
fi
echo "installed prefix works"
