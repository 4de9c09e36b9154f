#!/bin/bash
# Checks the Windows installer under Wine, in a fresh prefix: a silent install (/S) puts every file
# of the zip where the installer promises, with the Start-menu shortcut and the uninstall entry in
# the registry; the cross-built hosted VST3 tests load the installed bundle from Common Files\VST3;
# a silent uninstall removes every file, folder and registry key the install made. Steps that
# cannot run here say so in a line beginning with SKIPPED.
# Usage: CheckWindowsInstaller.sh SETUP.exe ZIP WINDOWS_BUILD_DIR
set -uo pipefail

setup="$(realpath "$1")"
zip="$(realpath "$2")"
windows_build="$(realpath "$3")"

fail() { echo "FAILED: $*"; exit 1; }
pass() { echo "passed: $*"; }

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine || true)"

for tool in "$wine" wineserver xvfb-run unzip; do
    if [ -z "$tool" ] || ! command -v "$tool" > /dev/null; then
        echo "SKIPPED: the installer checks need Wine, Xvfb and unzip (Debian packages wine64, xvfb, unzip)"
        exit 0
    fi
done

# The installer and the hosted tests open windows: a virtual X server of their own.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x1200x24" "$0" "$@"
fi

# 32-bit Windows refuses an x86-64 program before it runs.
x86_64-w64-mingw32-objdump -f "$setup" | grep -q "file format pei-x86-64" \
    || fail "$(basename "$setup") is not a 64-bit Windows program"

version="$(basename "$setup")"
version="${version#Hollowmere-}"
version="${version%-win64-setup.exe}"

export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask on a dialog.
export WINEDLLOVERRIDES="mscoree,mshtml="

work="$(mktemp -d)"
trap 'WINEPREFIX="$work/prefix" wineserver -k > /dev/null 2>&1; rm -rf "$work"' EXIT

# A fresh prefix is a copy of an empty one made once per build tree (making one takes a minute).
template="$windows_build/packaging/wineprefix"
mkdir -p "$(dirname "$template")"
(
    flock 9
    if [ ! -f "$template/system.reg" ]; then
        rm -rf "$template"
        WINEPREFIX="$template" "$wine" wineboot --init > /dev/null 2>&1
        WINEPREFIX="$template" wineserver --wait
    fi
) 9> "$template.lock"
cp -a "$template" "$work/prefix"
export WINEPREFIX="$work/prefix"
drive_c="$WINEPREFIX/drive_c"

# What a prefix holds, by name: every file and folder of drive C and every registry key. The
# temporary folders are left out: the uninstaller runs from a copy of itself there, which Windows
# deletes at the next start.
snapshot()
{
    wineserver --wait
    (cd "$drive_c" && find . | grep -v -i -e '^\./windows/temp/' -e '^\./users/[^/]*/Temp/' \
        -e '^\./users/[^/]*/AppData/Local/Temp/' | sort) > "$1.files"
    # Wine writes the network adapters' key afresh at each start.
    cat "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | sed -n 's/^\(\[.*\]\) [0-9]*$/\1/p' \
        | grep -v -F 'Windows NT\\CurrentVersion\\NetworkCards' | sort > "$1.keys"
}

snapshot "$work/before"

"$wine" "$setup" /S > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "the silent install failed"; }
wineserver --wait

# Each file of the zip, byte for byte, where the installer puts it.
unzip -q "$zip" -d "$work/zip"
zip_root="$work/zip/Hollowmere-$version-win64"
[ -d "$zip_root" ] || fail "the zip holds no folder Hollowmere-$version-win64"
count=0
while IFS= read -r file; do
    case "$file" in
        VST3/*)          installed="$drive_c/Program Files/Common Files/$file" ;;
        "VST3 Presets"/*) installed="$drive_c/ProgramData/$file" ;;
        Hollowmere/*)    installed="$drive_c/Program Files/Brackenfold/$file" ;;
        README.txt)      continue ;;
        *)               fail "the zip holds $file, which has no place in an install" ;;
    esac
    cmp -s "$zip_root/$file" "$installed" || fail "$installed is missing or differs from the zip's $file"
    count=$((count + 1))
done < <(cd "$zip_root" && find . -type f | sed 's|^\./||' | sort)

presets=("$drive_c/ProgramData/VST3 Presets/Brackenfold/Hollowmere"/*.vstpreset)
[ -f "$drive_c/Program Files/Common Files/VST3/Hollowmere.vst3/Contents/x86_64-win/Hollowmere.vst3" ] \
    || fail "no VST3 module in C:\\Program Files\\Common Files\\VST3\\Hollowmere.vst3"
[ -f "${presets[0]}" ] || fail "no factory presets in C:\\ProgramData\\VST3 Presets\\Brackenfold\\Hollowmere"
for file in Hollowmere.exe hollowmere-render.exe Uninstall.exe; do
    [ -f "$drive_c/Program Files/Brackenfold/Hollowmere/$file" ] || fail "no $file in C:\\Program Files\\Brackenfold\\Hollowmere"
done
[ -f "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Hollowmere.lnk" ] || fail "no Start-menu shortcut"
pass "the silent install put the zip's $count files in place (${#presets[@]} factory presets in ProgramData\\VST3 Presets), the uninstaller and the Start-menu shortcut"

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Hollowmere'
"$wine" reg query "$key" 2>/dev/null | tr -d '\r' > "$work/uninstall-entry.txt"
for entry in "DisplayName REG_SZ Hollowmere" "Publisher REG_SZ Brackenfold" "DisplayVersion REG_SZ $version" \
             'DisplayIcon REG_SZ C:\Program Files\Brackenfold\Hollowmere\Hollowmere.ico' \
             'UninstallString REG_SZ "C:\Program Files\Brackenfold\Hollowmere\Uninstall.exe"' \
             'QuietUninstallString REG_SZ "C:\Program Files\Brackenfold\Hollowmere\Uninstall.exe" /S'; do
    awk '{ $1 = $1; print }' "$work/uninstall-entry.txt" | grep -qxF "$entry" \
        || { cat "$work/uninstall-entry.txt"; fail "the uninstall entry lacks '$entry'"; }
done
size="$(awk '$1 == "EstimatedSize" { print $3 }' "$work/uninstall-entry.txt")"
size="$((${size:-0}))"
[ "$size" -gt 1000 ] || fail "the uninstall entry's EstimatedSize is '${size:-none}' KiB"
pass "the uninstall entry names Hollowmere $version by Brackenfold, $size KiB, with its icon and silent uninstaller"

# The cross-built hosted tests, against the installed bundle (JUCE 7 opens the module inside it).
HOLLOWMERE_TEST_VST3_BUNDLE='C:\Program Files\Common Files\VST3\Hollowmere.vst3\Contents\x86_64-win\Hollowmere.vst3' \
    "$wine" "$windows_build/tests/windows/hollowmere_host_tests.exe" --gtest_brief=1 > "$work/host-tests.log" 2>&1 \
    || { tr -d '\r' < "$work/host-tests.log"; fail "the hosted VST3 tests fail on the installed bundle"; }
pass "the hosted VST3 tests load C:\\Program Files\\Common Files\\VST3\\Hollowmere.vst3: $(tr -d '\r' < "$work/host-tests.log" | grep -o '[0-9]* tests\? from [0-9]* test suites\? ran')"

"$wine" 'C:\Program Files\Brackenfold\Hollowmere\Uninstall.exe' /S > "$work/uninstall.log" 2>&1 \
    || { cat "$work/uninstall.log"; fail "the silent uninstall failed"; }
snapshot "$work/after"

diff "$work/before.files" "$work/after.files" > "$work/files.diff" \
    || { cat "$work/files.diff"; fail "drive C after the uninstall differs from drive C before the install"; }
diff "$work/before.keys" "$work/after.keys" > "$work/keys.diff" \
    || { cat "$work/keys.diff"; fail "the registry after the uninstall differs from the registry before the install"; }
pass "the silent uninstall left drive C's $(wc -l < "$work/after.files") paths and the registry's $(wc -l < "$work/after.keys") keys as they were before the install"
exit 0
