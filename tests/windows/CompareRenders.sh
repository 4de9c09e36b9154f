#!/bin/bash
# Renders the demo input through the Linux build's renderer and bundle and, under Wine, through the
# Windows build's, both on the kernel set $HOLLOWMERE_KERNELS (default scalar: the same floats on
# both), and fails when the two outputs differ anywhere by more than each render's bound.
#     CompareRenders.sh <Linux build dir> <Windows build dir> <run-in-wine.sh> <wine prefix> <work dir>
# Exits with 77 (skipped) when the Linux build is missing.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
linux="$1" windows="$2" run_in_wine="$3" prefix="$4" work="$5"
bundle=source/Hollowmere_artefacts/Release/VST3/Hollowmere.vst3
automation="$source_dir/tools/demo/demo-automation.txt"
export HOLLOWMERE_KERNELS="${HOLLOWMERE_KERNELS:-scalar}"

for needed in "$linux/tools/hollowmere-render" "$linux/tools/hollowmere-make-demo" "$linux/$bundle"; do
    if [ ! -e "$needed" ]; then
        echo "no Linux build to compare with ($needed is missing; scripts/build.sh makes it)"
        exit 77
    fi
done

mkdir -p "$work"
"$linux/tools/hollowmere-make-demo" "$work/demo-input.wav"

# Renders the demo input with the demo's automation and the settings given on both builds and fails
# when the outputs differ anywhere by more than the bound:  compare <name> <bound> [--set ...]
compare()
{
    local name="$1" bound="$2"
    shift 2
    rm -f "$work/$name-linux.wav" "$work/$name-windows.wav"

    "$linux/tools/hollowmere-render" --plugin "$linux/$bundle" --automate "$automation" "$@" \
        "$work/demo-input.wav" "$work/$name-linux.wav" > /dev/null
    # Wine shows / as drive Z:.
    "$run_in_wine" "$prefix" "$windows/tools/hollowmere-render.exe" --plugin "Z:$windows/$bundle" \
        --automate "Z:$automation" "$@" "Z:$work/demo-input.wav" "Z:$work/$name-windows.wav" > /dev/null

    if [ "$(soxi -s "$work/$name-linux.wav")" != "$(soxi -s "$work/$name-windows.wav")" ] \
        || [ "$(soxi -c "$work/$name-linux.wav")" != "$(soxi -c "$work/$name-windows.wav")" ]; then
        echo "$name: the renders differ in length or channels"
        return 1
    fi

    # The peak of the difference, from sox's level of the difference signal in dB.
    local peak_db peak
    peak_db="$(sox -m -v 1 "$work/$name-linux.wav" -v -1 "$work/$name-windows.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')"
    peak="$(awk -v db="$peak_db" 'BEGIN { if (db == "-inf") print 0; else printf "%.3g", 10 ^ (db / 20) }')"
    echo "$name, kernel set $HOLLOWMERE_KERNELS: Linux and Windows renders differ by at most $peak ($peak_db dB; bound $bound)"
    awk -v peak="$peak" -v bound="$bound" 'BEGIN { exit ! (peak <= bound) }'
}

failed=0
# Haunt off: the engine's whole path (transforms, history, overlap-add) must reproduce the input
# on both systems alike.
compare identity 1e-5 --set haunt=0 || failed=1
# The demo as scripts/demo.sh renders it: recorded, frozen and scrubbed while the noise burst and
# the pluck are pulled toward it. A frozen sound adds up its recorded phase steps frame after frame,
# so any difference between the systems' arithmetic would grow here; on the same kernel set the two
# builds compute the same floats.
compare demo 1e-5 --set haunt=0.8 --set whisper=0.3 --set drift=0.2 --set dryWet=0.9 --bpm 120 || failed=1
exit "$failed"
