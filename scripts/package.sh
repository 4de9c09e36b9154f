#!/bin/bash
# Packages what the builds made, into dist/ (or $HOLLOWMERE_DIST_DIR):
#   hollowmere_VERSION-1_amd64.deb          from the Release build in build/ ($HOLLOWMERE_BUILD_DIR)
#   Hollowmere-VERSION-win64-setup.exe      the Windows installer (Debian's nsis), and
#   Hollowmere-VERSION-win64.zip            the same files for copying by hand, both from the
#                                           Windows build in build-windows/ ($HOLLOWMERE_WINDOWS_BUILD_DIR)
# Run it after scripts/build.sh and scripts/build-windows.sh; without a Windows build (or with
# HOLLOWMERE_WINDOWS_TESTS=0) it makes the .deb alone. VERSION is the CMake project version, the
# one every built artefact carries; CHANGELOG.md must have an entry for it, from which the
# package's changelog is written.
set -euo pipefail
cd "$(dirname "$0")/.."

repo="$PWD"
build_dir="$(cd "${HOLLOWMERE_BUILD_DIR:-build}" && pwd)"
windows_dir="${HOLLOWMERE_WINDOWS_BUILD_DIR:-build-windows}"
dist="${HOLLOWMERE_DIST_DIR:-dist}"
maintainer="Brackenfold <packages@brackenfold.com>"

step() { echo "package: $*"; }
fail() { echo "package: $*" >&2; exit 1; }

cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

version="$(cache_value "$build_dir" CMAKE_PROJECT_VERSION)"
[ -n "$version" ] || fail "no project version in $build_dir/CMakeCache.txt (run scripts/build.sh first)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$dist"
dist="$(cd "$dist" && pwd)"

# One release of CHANGELOG.md as "DATE<tab>ITEM" lines, one per item; nothing when it has no entry.
changelog_items()
{
    awk -v version="$1" '
        /^## \[/ { inside = index ($0, "## [" version "] - ") == 1; if (inside) date = $4; next }
        inside && /^- / { sub (/^- /, ""); print date "\t" $0 }
    ' CHANGELOG.md
}

# The Debian changelog of every release in CHANGELOG.md, newest first, each item wrapped to 80 columns.
debian_changelog()
{
    local release date
    for release in $(sed -n 's/^## \[\([0-9][^]]*\)\] - .*/\1/p' CHANGELOG.md); do
        date="$(changelog_items "$release" | head -n 1 | cut -f 1)"
        [ -n "$date" ] || fail "CHANGELOG.md: release $release has no items"
        echo "hollowmere ($release-1) unstable; urgency=medium"
        echo
        changelog_items "$release" | cut -f 2- | while IFS= read -r item; do
            echo "$item" | fold -s -w 74 | sed -e 's/ *$//' -e '1s/^/  * /' -e '2,$s/^/    /'
        done
        echo
        echo " -- $maintainer  $(LC_ALL=C date -u -R -d "$date 00:00:00")"
        echo
    done | sed '$d'
}

[ -n "$(changelog_items "$version")" ] || fail "CHANGELOG.md has no entry for $version, the version being packaged"

# Strips an ELF file as Debian's packaging helpers do: shared objects to their dynamic symbols.
strip_elf()
{
    if [[ "$1" == *.so ]]; then
        strip --remove-section=.comment --remove-section=.note --strip-unneeded "$1"
    else
        strip --remove-section=.comment --remove-section=.note "$1"
    fi
}

build_deb()
{
    local root="$work/deb" deb="$dist/hollowmere_${version}-1_amd64.deb"
    step "staging the Debian package of $version"

    DESTDIR="$root" cmake --install "$build_dir" --prefix /usr > "$work/install.log"

    local doc="$root/usr/share/doc/hollowmere"
    mkdir -p "$doc"
    install -m 644 packaging/debian/copyright "$doc/copyright"
    debian_changelog | gzip -9n > "$doc/changelog.Debian.gz"
    gzip -9n < CHANGELOG.md > "$doc/changelog.gz"
    gzip -9n "$root"/usr/share/man/man1/*.1

    # Owned by root with the usual modes: directories and programs 755, everything else 644 (the
    # plug-in modules are loaded, never run).
    find "$root" -type d -exec chmod 755 {} +
    find "$root" -type f -exec chmod 644 {} +
    chmod 755 "$root"/usr/bin/*

    local elf=()
    while IFS= read -r -d '' file; do
        if readelf -h "$file" > /dev/null 2>&1; then
            strip_elf "$file"
            elf+=("$file")
        fi
    done < <(find "$root/usr" -type f -print0)

    # The libraries the programs and modules link, as package dependencies.
    mkdir -p "$work/shlibs/debian"
    printf 'Source: hollowmere\n\nPackage: hollowmere\nArchitecture: amd64\n' > "$work/shlibs/debian/control"
    local depends
    depends="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elf[@]}" 2> "$work/shlibdeps.log")" \
        || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
    depends="${depends#shlibs:Depends=}"

    mkdir -p "$root/DEBIAN"
    cat > "$root/DEBIAN/control" <<EOF
Package: hollowmere
Version: $version-1
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -k -s --exclude=DEBIAN "$root" | cut -f 1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://brackenfold.com/plugins/hollowmere
Description: spectral freeze and morph audio effect (VST3, LV2, standalone)
 Hollowmere records the spectrum of its input, or of a sidechain, into a
 history of 512 frames. Freeze holds one moment of that history, a wobble
 scrubs through it in time with the song, and Haunt pulls the live sound
 toward the held spectrum: a drum loop takes on the pitch of a frozen chord,
 a voice sings through a pad, a held note becomes a slowly breathing drone.
 .
 This package contains the VST3 and LV2 plug-ins with their factory presets
 for digital audio workstations such as Ardour, Reaper and Bitwig Studio, the
 standalone application (JACK or ALSA) and hollowmere-render, which plays
 audio files through the plug-in from the command line.
EOF
    (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
    chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

    rm -f "$dist"/hollowmere_*_amd64.deb
    dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
    step "wrote $deb ($(du -k "$deb" | cut -f 1) KiB)"
}

# NSIS lines for every file under $1/ROOT: installing them ("install"), or deleting them and the
# folders they made, deepest first ("uninstall"). ROOT names the NSIS folder it lands in
# (COMMONFILES64, APPDATA or INSTDIR); paths in the script use backslashes.
nsis_file_lines()
{
    local stage="$1" mode="$2" root dir file
    for root in COMMONFILES64 APPDATA INSTDIR; do
        if [ "$mode" = install ]; then
            while IFS= read -r dir; do
                echo "  SetOutPath \"\$$root${dir#.}\""
                find "$stage/$root/$dir" -maxdepth 1 -type f -printf '%f\n' | sort | while IFS= read -r file; do
                    echo "  File \"$root${dir#.}/$file\""
                done
            done < <(cd "$stage/$root" && find . -type d | sort) | sed '/SetOutPath/s|/|\\|g'
        else
            (cd "$stage/$root" && find . -type f | sort) | while IFS= read -r file; do
                echo "  Delete \"\$$root${file#.}\""
            done
            (cd "$stage/$root" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r dir; do
                echo "  RMDir \"\$$root${dir#.}\""
            done
        fi
    done | sed '/Delete\|RMDir/s|/|\\|g'
}

# A Windows icon of one 256 x 256 PNG image (the form Windows Vista and later read), drawn from
# the maker's logo: the application's icon in the Start menu and in the list of installed apps.
write_ico()
{
    local png="$work/icon.png" size
    rsvg-convert -w 256 -h 256 resources/BrackenfoldLogo_1024.svg -o "$png"
    size="$(stat -c %s "$png")"
    {
        # The header (an icon file of one image), then the image's entry: 256 x 256 written as
        # 0 x 0, no palette, one plane of 32 bits, the PNG's size, and its offset (22 bytes).
        printf '\x00\x00\x01\x00\x01\x00'
        printf '\x00\x00\x00\x00\x01\x00\x20\x00'
        printf "$(printf '\\x%02x' $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24 & 255)))"
        printf '\x16\x00\x00\x00'
        cat "$png"
    } > "$1"
}

build_windows()
{
    local stage="$work/windows" zip_root="$work/zip/Hollowmere-$version-win64"
    local windows_version
    windows_version="$(cache_value "$windows_dir" CMAKE_PROJECT_VERSION)"
    [ "$windows_version" = "$version" ] \
        || fail "the Windows build in $windows_dir is of version '$windows_version', the Linux build of $version"

    step "staging the Windows installer and zip of $version"
    local bundle="$windows_dir/source/Hollowmere_artefacts/Release/VST3/Hollowmere.vst3"
    local presets=("$build_dir"/presets/vst3/*.vstpreset)
    [ -f "${presets[0]}" ] || fail "no factory presets in $build_dir/presets/vst3"

    # The three folders the installer writes to: the system's VST3 folder, the shared factory
    # presets' folder (ProgramData, where hosts look for a plug-in installer's presets), and the
    # application's own folder.
    mkdir -p "$stage/COMMONFILES64/VST3" "$stage/APPDATA/VST3 Presets/Brackenfold/Hollowmere" "$stage/INSTDIR"
    cp -r "$bundle" "$stage/COMMONFILES64/VST3/"
    cp "${presets[@]}" "$stage/APPDATA/VST3 Presets/Brackenfold/Hollowmere/"
    cp "$windows_dir/source/Hollowmere_artefacts/Release/Standalone/Hollowmere.exe" \
        "$windows_dir/tools/hollowmere-render.exe" "$stage/INSTDIR/"
    sed 's/$/\r/' LICENSE > "$stage/INSTDIR/LICENSE.txt"
    write_ico "$stage/INSTDIR/Hollowmere.ico"
    find "$stage" -type f \( -name '*.exe' -o -name '*.vst3' \) | while IFS= read -r binary; do
        x86_64-w64-mingw32-strip --strip-unneeded "$binary"
    done

    nsis_file_lines "$stage" install > "$work/install-files.nsh"
    nsis_file_lines "$stage" uninstall > "$work/uninstall-files.nsh"

    local setup="$dist/Hollowmere-$version-win64-setup.exe"
    rm -f "$dist"/Hollowmere-*-win64-setup.exe "$dist"/Hollowmere-*-win64.zip
    (cd "$stage" && makensis -V2 -NOCD \
        -DVERSION="$version" -DSIZE_KB="$(du -k -s . | cut -f 1)" \
        -DFILES_DIR="$work" -DOUTFILE="$setup" \
        "$repo/packaging/windows/Hollowmere.nsi") > "$work/makensis.log" 2>&1 \
        || { cat "$work/makensis.log" >&2; fail "makensis failed"; }
    step "wrote $setup ($(du -k "$setup" | cut -f 1) KiB)"

    # The zip: the same files in folders named after where they go.
    mkdir -p "$zip_root"
    cp -r "$stage/COMMONFILES64/VST3" "$zip_root/VST3"
    cp -r "$stage/APPDATA/VST3 Presets" "$zip_root/VST3 Presets"
    cp -r "$stage/INSTDIR" "$zip_root/Hollowmere"
    sed 's/$/\r/' > "$zip_root/README.txt" <<EOF
Hollowmere $version for 64-bit Windows, by Brackenfold

Copy by hand (the installer, Hollowmere-$version-win64-setup.exe, does all of this for you):

  VST3\\Hollowmere.vst3          to  C:\\Program Files\\Common Files\\VST3\\
  VST3 Presets\\Brackenfold      to  C:\\ProgramData\\VST3 Presets\\  (factory presets)
  Hollowmere\\                   anywhere: the Standalone application (Hollowmere.exe),
                                the command-line renderer (hollowmere-render.exe) and the licence

To uninstall, delete what you copied. Hollowmere is free software under the GNU General Public
License, version 3 or later: see Hollowmere\\LICENSE.txt.
EOF
    local zip="$dist/Hollowmere-$version-win64.zip"
    (cd "$work/zip" && cmake -E tar cf "$zip" --format=zip "Hollowmere-$version-win64")
    step "wrote $zip ($(du -k "$zip" | cut -f 1) KiB)"
}

build_deb

if [ "${HOLLOWMERE_WINDOWS_TESTS:-1}" = 0 ]; then
    step "SKIPPED the Windows installer and zip: HOLLOWMERE_WINDOWS_TESTS=0"
elif [ ! -f "$windows_dir/CMakeCache.txt" ]; then
    step "SKIPPED the Windows installer and zip: no Windows build in $windows_dir (scripts/build-windows.sh)"
else
    build_windows
fi
