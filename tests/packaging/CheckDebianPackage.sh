#!/bin/bash
# Checks the Debian package as a user meets it: lintian finds no error in it; then, as root,
# dpkg installs it, the hosted VST3 tests load the installed bundle, lilv lists the installed LV2
# plug-in and its presets, hollowmere-render runs from PATH with the package's version, the desktop
# entry is valid, and dpkg removes every file it put in place. Install and removal run twice in a
# row. Steps that cannot run here say so in a line beginning with SKIPPED.
# Usage: CheckDebianPackage.sh PACKAGE.deb BUILD_DIR  (the Linux build tree with the host tests)
set -uo pipefail

deb="$(realpath "$1")"
build_dir="$(realpath "$2")"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
uri="https://brackenfold.com/plugins/hollowmere"

fail() { echo "FAILED: $*"; exit 1; }
pass() { echo "passed: $*"; }

version="$(dpkg-deb -f "$deb" Version)"
version="${version%-*}"

if command -v lintian > /dev/null; then
    lintian --fail-on error --display-level ">=warning" "$deb" 2>&1
    [ $? -eq 0 ] || fail "lintian reports errors in $(basename "$deb")"
    pass "lintian reports no error in $(basename "$deb")"
else
    echo "SKIPPED: lintian is missing (Debian package lintian)"
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing the package needs root (dpkg -i)"
    exit 0
fi

if dpkg-query -W -f='${Status}' hollowmere 2>/dev/null | grep -q "installed"; then
    echo "SKIPPED: a hollowmere package is installed on this machine already; remove it (dpkg -r hollowmere) to run the install checks"
    exit 0
fi

work="$(mktemp -d)"
cleanup()
{
    dpkg-query -W hollowmere > /dev/null 2>&1 && dpkg -r hollowmere > /dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# Every path under the folders a package may write to, by name. The caches that dpkg's triggers
# rewrite (manual pages, desktop entries, icons) exist before and after alike, or are named here.
snapshot()
{
    find /usr /etc /opt -xdev 2>/dev/null | grep -v -e '^/usr/share/applications/mimeinfo.cache$' \
        -e '^/usr/share/icons/[^/]*/icon-theme.cache$' | sort
}

snapshot > "$work/before.txt"

for round in 1 2; do
    dpkg -i "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i failed (round $round)"; }

    dpkg -L hollowmere | while IFS= read -r path; do
        [ -e "$path" ] || echo "$path"
    done > "$work/missing.txt"
    [ -s "$work/missing.txt" ] && fail "dpkg lists files that are not there: $(head -n 3 "$work/missing.txt")"

    if [ "$round" -eq 1 ]; then
        # The hosted tests of the build, against the installed bundle instead of the built one.
        HOLLOWMERE_TEST_VST3_BUNDLE=/usr/lib/vst3/Hollowmere.vst3 "$build_dir/tests/hollowmere_host_tests" \
            --gtest_brief=1 > "$work/host-tests.log" 2>&1 \
            || { cat "$work/host-tests.log"; fail "the hosted VST3 tests fail on /usr/lib/vst3/Hollowmere.vst3"; }
        pass "the hosted VST3 tests load /usr/lib/vst3/Hollowmere.vst3: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/host-tests.log")"

        grep -q "\"Version\": \"$version\"" /usr/lib/vst3/Hollowmere.vst3/Contents/Resources/moduleinfo.json \
            || fail "the installed moduleinfo.json does not carry version $version"

        if command -v lv2ls > /dev/null; then
            # Only the system's LV2 folder, as a host sees a packaged plug-in.
            LV2_PATH=/usr/lib/lv2 lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri from /usr/lib/lv2"
            LV2_PATH=/usr/lib/lv2 lv2info "$uri" > "$work/lv2info.log" 2>&1 || fail "lv2info cannot read $uri"
            mapfile -t labels < <(sed -n 's/^\[\(.*\)\]$/\1/p' "$repo/presets/FactoryPresets.txt")
            for label in "${labels[@]}"; do
                grep -qF "$label" "$work/lv2info.log" || fail "lv2info lists no preset '$label'"
            done
            pass "lv2ls lists $uri in /usr/lib/lv2 and lv2info its ${#labels[@]} presets"
        else
            echo "SKIPPED: lv2ls and lv2info are missing (Debian package lilv-utils)"
        fi

        [ "$(command -v hollowmere-render)" = /usr/bin/hollowmere-render ] \
            || fail "hollowmere-render on PATH is '$(command -v hollowmere-render)', not /usr/bin/hollowmere-render"
        [ "$(hollowmere-render --version)" = "hollowmere-render $version" ] \
            || fail "hollowmere-render --version says '$(hollowmere-render --version)', not 'hollowmere-render $version'"
        pass "hollowmere-render --version runs from PATH: $(hollowmere-render --version)"

        if command -v desktop-file-validate > /dev/null; then
            desktop-file-validate /usr/share/applications/hollowmere.desktop \
                || fail "desktop-file-validate rejects /usr/share/applications/hollowmere.desktop"
            pass "desktop-file-validate accepts /usr/share/applications/hollowmere.desktop"
        else
            echo "SKIPPED: desktop-file-validate is missing (Debian package desktop-file-utils)"
        fi
    fi

    count="$(dpkg -L hollowmere | wc -l)"
    dpkg -r hollowmere > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r failed (round $round)"; }
    snapshot > "$work/after.txt"
    diff "$work/before.txt" "$work/after.txt" > "$work/left.diff" \
        || { cat "$work/left.diff"; fail "the file listing after dpkg -r differs from the one before dpkg -i (round $round)"; }
    pass "round $round: dpkg -i installed $count paths, dpkg -r left /usr, /etc and /opt as they were"
done

exit 0
