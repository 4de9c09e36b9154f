#!/bin/bash
# Installs what is missing, builds everything in build/ (or $HOLLOWMERE_BUILD_DIR) and runs the
# whole test suite, then the Windows build's tests under Wine, the packages' install tests, and the
# sanitizer and fuzzing runs.
# Needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

build_dir="${HOLLOWMERE_BUILD_DIR:-build}"
(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)")

# The Windows build, cross-compiled with mingw-w64 in build-windows/ (or
# $HOLLOWMERE_WINDOWS_BUILD_DIR), and its tests under Wine on a virtual X server; they compare its
# renders and editor with this Linux build's (HOLLOWMERE_WINDOWS_TESTS=0 leaves them out).
if [ "${HOLLOWMERE_WINDOWS_TESTS:-1}" != 0 ]; then
    HOLLOWMERE_LINUX_BUILD_DIR="$(cd "$build_dir" && pwd)" scripts/build-windows.sh
    (cd "${HOLLOWMERE_WINDOWS_BUILD_DIR:-build-windows}" \
        && xvfb-run -a -s "-screen 0 1400x1200x24" ctest --output-on-failure -j "$(nproc)")
fi

# The packages (scripts/package.sh writes them into dist/, or $HOLLOWMERE_DIST_DIR), each tested by
# installing it: the .deb with dpkg on this machine, the Windows installer under Wine.
scripts/package.sh
dist="${HOLLOWMERE_DIST_DIR:-dist}"
tests/packaging/CheckDebianPackage.sh "$dist"/hollowmere_*_amd64.deb "$build_dir"
if [ "${HOLLOWMERE_WINDOWS_TESTS:-1}" != 0 ]; then
    tests/packaging/CheckWindowsInstaller.sh "$dist"/Hollowmere-*-win64-setup.exe "$dist"/Hollowmere-*-win64.zip \
        "${HOLLOWMERE_WINDOWS_BUILD_DIR:-build-windows}"
fi

# The same tests again under AddressSanitizer with UBSan and under ThreadSanitizer, and the fuzzers
# for a bounded time, each in its own build tree (HOLLOWMERE_SANITIZER_STEPS= skips them).
scripts/sanitizers.sh
