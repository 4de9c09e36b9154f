#!/bin/bash
# Installs the Debian 12 packages that building, testing and the demo need, skipping those already
# installed. Run as root. Everything comes from Debian's own archive. Unless
# HOLLOWMERE_WINDOWS_TESTS=0, it also installs mingw-w64 and Wine, and, since the Windows build
# cross-compiles libraries from Debian's source packages, adds a deb-src entry for the same archive
# when none exists.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source libfftw3-dev libsleef-dev libsamplerate0-dev
    libflac-dev libvorbis-dev libogg-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core librsvg2-bin sox lilv-utils jalv jackd2
    clang-14 libclang-rt-14-dev
    lintian desktop-file-utils
)

# The Windows cross-build, its installer and their Wine tests (HOLLOWMERE_WINDOWS_TESTS=0 leaves them out).
windows="${HOLLOWMERE_WINDOWS_TESTS:-1}"

if [ "$windows" != 0 ]; then
    packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest dpkg-dev wine wine64 nsis unzip)
fi

# `apt-get source` needs deb-src entries; they mirror the deb entries of Debian's archive.
has_deb_src()
{
    grep -Eqs '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources
}

need_update=false

if [ "$windows" != 0 ] && ! has_deb_src; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "install-deps: no deb-src entry for apt-get source (run as root to add one)" >&2
        exit 1
    fi

    # The main archive only: the security archive's mirror may lack the sources of its updates.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /\nURIs: [^\n]*\/debian\/?\n/ && /^Types: deb\n/ { sub (/^Types: deb\n/, "Types: deb-src\n"); print }' \
            /etc/apt/sources.list.d/debian.sources > /etc/apt/sources.list.d/debian-src.sources
    else
        sed -n 's|^deb \(.*/debian/\? .*\)|deb-src \1|p' /etc/apt/sources.list > /etc/apt/sources.list.d/debian-src.list
    fi

    echo "install-deps: added deb-src entries for Debian's archive"
    need_update=true
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    if "$need_update"; then
        apt-get update
    fi

    echo "install-deps: every package is installed"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
