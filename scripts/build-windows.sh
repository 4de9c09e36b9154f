#!/bin/bash
# Cross-builds the Windows x86-64 plug-in with Debian's mingw-w64 in build-windows/ (or
# $HOLLOWMERE_WINDOWS_BUILD_DIR): the VST3 bundle, the Standalone Hollowmere.exe and
# hollowmere-render.exe, all linked statically. Extra arguments are passed to `cmake --build`.
#
# The libraries Debian ships only for Linux (fftw3f, libpng, libjpeg, libsamplerate) are cross-built first from
# Debian's own source packages (`apt-get source`, which needs a deb-src entry: install-deps.sh adds
# one) into deps/ inside the build tree, once; later runs reuse them. zlib comes from Debian's
# libz-mingw-w64-dev. Run scripts/install-deps.sh first. The tests (ctest in the build tree, under
# Wine) compare the Windows build with the Linux build in $HOLLOWMERE_LINUX_BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${HOLLOWMERE_WINDOWS_BUILD_DIR:-build-windows}"
jobs="${HOLLOWMERE_JOBS:-$(nproc)}"
host=x86_64-w64-mingw32
repo="$PWD"
deps="$repo/$build_dir/deps"
prefix="$deps/prefix"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

step() { echo "build-windows: $* ($(date +%T))"; }

# Unpacks Debian's source package $1 into deps/src/$1/unpacked.
unpack_source()
{
    local package="$1"
    rm -rf "$deps/src/$package"
    mkdir -p "$deps/src/$package"
    cd "$deps/src/$package"

    if ! apt-get source --download-only "$package" > download.log 2>&1; then
        cat download.log >&2
        echo "build-windows: apt-get source $package failed (is there a deb-src entry for Debian's archive?)" >&2
        exit 1
    fi

    dpkg-source --no-check -x ./*.dsc unpacked > /dev/null
    cd "$repo"
}

# Runs "$2" (a function) once per source package $1: a stamp in the prefix marks it built.
build_once()
{
    local package="$1" build="$2"

    if [ -f "$prefix/.built-$package" ]; then
        return
    fi

    step "cross-building $package from Debian's source package"
    unpack_source "$package"
    (cd "$deps/src/$package/unpacked" && "$build")
    touch "$prefix/.built-$package"
}

cross_env()
{
    export CC="ccache $host-gcc-posix" AR="$host-ar" RANLIB="$host-ranlib"
    export CFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
}

# Single precision only (what juce::dsp::FFT uses), with the SSE and AVX codelets of Debian's own
# build, so that both systems' transforms round alike. 64-bit Windows aligns the stack to 16 bytes
# only, so the assembler turns the AVX codelets' aligned moves into unaligned ones (as for the
# plug-in's own AVX units). The C runtime has no aligned malloc that FFTW's configure recognises,
# so FFTW aligns its buffers itself.
build_fftw()
{
    cross_env
    export CFLAGS="$CFLAGS -Wa,-muse-unaligned-vector-move"
    ./configure --host="$host" --prefix="$prefix" --enable-single --enable-sse --enable-avx --with-our-malloc \
        --disable-shared --enable-static --disable-fortran --disable-doc > configure.log
    make -j "$jobs" > make.log
    make install > /dev/null
}

build_png()
{
    cross_env
    ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static > configure.log
    make -j "$jobs" > make.log
    make install > /dev/null
}

# Without the SIMD part, which needs nasm: the editor decodes no JPEG images.
build_jpeg()
{
    cmake -S . -B cross-build -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/$host.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF > configure.log
    cmake --build cross-build -j "$jobs" > make.log
    cmake --install cross-build > /dev/null
    # Debian's libjpeg-dev ships the internal header too, and JUCE's JPEG loader includes it.
    install -m 644 jpegint.h "$prefix/include/"
    # JUCE includes jpeglib.h inside a namespace of its own and takes `boolean` from there, but the
    # Windows configuration leaves the typedef out once the Windows headers have one globally.
    sed -i '/#ifndef __RPCNDR_H__/,/#endif/c\typedef unsigned char boolean;' "$prefix/include/jconfig.h"
}

# The resampler that carries a frozen sound to another sample rate; the library alone. A relative
# library directory keeps its pkg-config file's paths right.
build_samplerate()
{
    cmake -S . -B cross-build -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/$host.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
        -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON > configure.log
    cmake --build cross-build -j "$jobs" > make.log
    cmake --install cross-build > /dev/null
}

mkdir -p "$prefix"
build_once fftw3 build_fftw
build_once libpng1.6 build_png
build_once libjpeg-turbo build_jpeg
build_once libsamplerate build_samplerate

step "configuring and building the plug-in"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$host.cmake -DHOLLOWMERE_WINDOWS_DEPS="$prefix" \
    -DHOLLOWMERE_BUILD_BENCHMARKS=OFF -DHOLLOWMERE_LINUX_BUILD_DIR="${HOLLOWMERE_LINUX_BUILD_DIR:-$repo/build}"
cmake --build "$build_dir" -j "$jobs" "$@"
step "done"
