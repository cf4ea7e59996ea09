#!/usr/bin/env bash
# Makes the Debian package of the build in a scratch folder and checks it (check_package.sh).
#   package_test.sh BUILD_DIR [--hardened]
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" -G DEB >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
"$(dirname "$0")/check_package.sh" "$(ls "$work"/halvorn_*.deb)" "${2:-}"
