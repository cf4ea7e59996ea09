#!/usr/bin/env bash
# Checks a Debian package of Halvorn as a packager would, from the .deb alone:
#   check_package.sh PACKAGE.deb [--hardened]
# - Depends names each package once;
# - the description says when background removal is left out, and only then;
# - the installed AppStream metainfo validates and its release is the package's version;
# - the desktop file validates;
# - the manual pages render without warnings (and the synopsis of --material without a stray
#   quote);
# - every path the copyright file names is in the package;
# - every component built into the shipped ONNX Runtime library has its notice in
#   THIRD-PARTY-NOTICES.txt and the copyright file, and so has the library compiled into the
#   programs (JSON for Modern C++);
# - with --hardened: the programs carry the distribution's hardening (hardening-check).
# Prints what it checked; the last line is "N passed, N failed".
set -uo pipefail
deb=$(realpath "$1")
hardened=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
ok() {
    echo "ok: $*"
    passed=$((passed + 1))
}
bad() {
    echo "FAILED: $*"
    failed=$((failed + 1))
}
check() {  # check "what" command...: the command's success is the check
    local what=$1
    shift
    if "$@"; then ok "$what"; else bad "$what"; fi
}

dpkg-deb -x "$deb" "$work/root" || { echo "FAILED: $deb cannot be unpacked"; exit 1; }
root=$work/root
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
description=$(dpkg-deb -f "$deb" Description)

# Depends: each name once, whatever versions are asked.
duplicates=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//' | sort | uniq -d)
check "Depends names each package once${duplicates:+ (twice: $duplicates)}" test -z "$duplicates"
check "Depends has libheif1 (HEIC and AVIF)" grep -q 'libheif1' <<<"$depends"

runtime=$(find "$root" -name libonnxruntime.so.1 -print -quit)
if [[ -n $runtime ]]; then
    check "the package with background removal carries its model" \
        test -f "$root/usr/share/halvorn/u2net.onnx"
    check "its description does not say the feature is left out" \
        bash -c '! grep -q "leaves out background removal" <<<"$1"' _ "$description"
else
    check "the package without background removal says so in its description" \
        grep -q "leaves out background removal" <<<"$description"
    check "and carries no model" test ! -e "$root/usr/share/halvorn/u2net.onnx"
fi

metainfo=$root/usr/share/metainfo/org.halvorn.Halvorn.metainfo.xml
check "appstreamcli validates the metainfo" appstreamcli validate --no-net --explain "$metainfo"
check "the metainfo's release is the package's version ($version)" \
    grep -q "<release version=\"$version\"" "$metainfo"
check "desktop-file-validate passes" \
    desktop-file-validate "$root/usr/share/applications/org.halvorn.Halvorn.desktop"

for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    check "$(basename "$page") renders without warnings${warnings:+: $warnings}" test -z "$warnings"
done
synopsis=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/halvorn-cli.1.gz" 2>/dev/null |
    grep -E -- '--material NAME')
check "halvorn-cli(1) shows --material NAME [--material-type TYPE] without a stray quote" \
    grep -qE -- '--material NAME \[--material-type TYPE\] *$' <<<"$synopsis"

copyright=$root/usr/share/doc/halvorn/copyright
while read -r path; do
    check "the copyright file's $path is installed there" test -e "$root/$path"
done < <(sed -n 's/^Files: //p' "$copyright" | tr ' ' '\n' | grep -v '^\*$')

# JSON for Modern C++ is compiled into the programs (its exceptions' texts show it): its notice
# in the copyright file, which every package has, and in the notices file where one is shipped.
for program in halvorn halvorn-cli; do
    strings -n 5 "$root/usr/bin/$program" >"$work/program-strings"
    if grep -qF 'json.exception' "$work/program-strings"; then
        check "$program: JSON for Modern C++ (compiled in) has its notice in the copyright file" \
            bash -c 'grep -qE "^Files: .*usr/bin/$1( |\$)" "$2" && grep -qF "Niels Lohmann" "$2"' \
            _ "$program" "$copyright"
        if [[ -f $root/usr/share/halvorn/THIRD-PARTY-NOTICES.txt ]]; then
            check "$program: and in THIRD-PARTY-NOTICES.txt" \
                grep -qF "compiled into halvorn and halvorn-cli" \
                "$root/usr/share/halvorn/THIRD-PARTY-NOTICES.txt"
        fi
    fi
done

if [[ -n $runtime ]]; then
    notices=$root/usr/share/halvorn/THIRD-PARTY-NOTICES.txt
    check "THIRD-PARTY-NOTICES.txt is installed" test -f "$notices"
    strings -n 5 "$runtime" >"$work/strings"
    # What the library's own strings show | the name its notice goes by.
    while IFS='|' read -r pattern name; do
        if grep -q -E -- "$pattern" "$work/strings"; then
            check "$name (built into the runtime) has its notice" \
                bash -c 'grep -qF -- "$1" "$2" && grep -qF -- "$1" "$3"' _ "$name" "$notices" "$copyright"
        fi
    done <<'EOF'
buildtrees/protobuf/|Protocol Buffers
buildtrees/abseil/|Abseil
buildtrees/onnx/|ONNX 1.
buildtrees/re2/|RE2
buildtrees/mbedtls/|Mbed TLS
CURLOPT_|libcurl
_deps/dawn-src|Dawn and Tint
vkGetInstanceProcAddr|Vulkan-Headers
flatbuffers::|FlatBuffers
Eigen::|Eigen
cpuinfo_|cpuinfo
SafeInt|SafeInt
gsl::|GSL
nlohmann::|JSON for Modern C++
mp11|Boost.Mp11
EOF
    # A component the table above does not know shows as a build tree of its own.
    unknown=$(grep -o 'vcpkg/buildtrees/[^/]*' "$work/strings" | sort -u | sed 's#.*/##' |
        grep -v -x -E 'protobuf|abseil|onnx|re2|mbedtls')
    check "no other vcpkg component in the runtime${unknown:+ (new: $unknown)}" test -z "$unknown"
fi

if [[ $hardened == --hardened ]]; then
    for program in halvorn halvorn-cli; do
        # Debian 12's flags have no control-flow protection: that is not asked for.
        report=$(hardening-check --nocfprotection "$root/usr/bin/$program" 2>&1)
        status=$?
        echo "$report" | sed 's/^/    /'
        check "hardening-check $program" test "$status" -eq 0
    done
fi

echo "$passed passed, $failed failed"
((failed == 0))
