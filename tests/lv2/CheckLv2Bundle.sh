#!/bin/bash
# Checks the built LV2 bundle with the tools LV2 hosts are built on: lilv lists it with its ports
# and factory presets, and jalv instantiates it and runs it for a second inside a JACK server on
# the dummy driver (no audio hardware, no display), then lists the presets and loads each one
# while it runs. Exits 77 (a skip for ctest) only when a tool is missing.
# Usage: CheckLv2Bundle.sh BUNDLE_DIRECTORY PLUGIN_URI [PRESET_LIST]  (no list: a build without presets)
set -uo pipefail

bundle="$1"
uri="$2"
preset_list="${3:-}"

for tool in lv2ls lv2info jalv jackd jack_lsp timeout; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIPPED: $tool is missing (Debian packages lilv-utils, jalv, jackd2)"
        exit 77
    fi
done

source "$(dirname "$0")/../support/JackDummyServer.sh"

# Only this bundle is visible to lilv, whatever else the machine has installed.
mkdir "$work/lv2"
cp -r "$bundle" "$work/lv2/"
export LV2_PATH="$work/lv2"

[ "$(lv2ls)" = "$uri" ] || fail "lv2ls lists '$(lv2ls)', not $uri"

lv2info "$uri" > "$work/lv2info.log" 2>&1 || fail "lv2info cannot read $uri"

for port in audio_in_1 audio_in_2 audio_in_3 audio_in_4 audio_out_1 audio_out_2; do
    grep -q "Symbol: *$port\$" "$work/lv2info.log" || fail "lv2info shows no port $port"
done

grep -q "Has latency: *yes" "$work/lv2info.log" || fail "lv2info shows no latency port"

unset DISPLAY
start_jack_dummy "hollowmere-lv2-check-$$" -r 48000 -p 512

# jalv's console runs until its standard input ends: here after two seconds.
(sleep 2) | timeout 30 jalv -x -n hollowmere-check "$uri" > "$work/jalv.log" 2>&1 &
jalv_pid=$!

sleep 1
jack_lsp > "$work/ports.log" 2>&1
wait "$jalv_pid"
status=$?

[ "$status" -eq 0 ] || fail "jalv exited with status $status"
grep -q "^hollowmere-check:audio_out_1\$" "$work/ports.log" || fail "the running plug-in has no JACK port audio_out_1"
grep -qiE "error|fail|unable|cannot" "$work/jalv.log" && fail "jalv reported a problem"

if [ -z "$preset_list" ]; then
    echo "lv2ls and lv2info list $uri; jalv ran it for a second at 48000 Hz, 512-sample blocks"
    exit 0
fi

# Every preset of the list, by its label, in lilv's listing and in jalv's; then jalv loads each
# by its URI while it runs.
mapfile -t labels < <(sed -n 's/^\[\(.*\)\]$/\1/p' "$preset_list")
mapfile -t preset_uris < <(grep -o "<$uri/presets/[^>]*>" "$bundle/manifest.ttl" | tr -d '<>')
[ "${#labels[@]}" -gt 0 ] || fail "no preset in $preset_list"
[ "${#preset_uris[@]}" -eq "${#labels[@]}" ] \
    || fail "the manifest names ${#preset_uris[@]} presets, the list ${#labels[@]}"

for label in "${labels[@]}"; do
    grep -qF "$label" "$work/lv2info.log" || fail "lv2info lists no preset '$label'"
done

{
    sleep 1
    echo presets
    for preset in "${preset_uris[@]}"; do
        sleep 0.2
        echo "preset $preset"
    done
    sleep 1
} | timeout 60 jalv -x -n hollowmere-presets "$uri" > "$work/jalv-presets.log" 2>&1
status=$?

[ "$status" -eq 0 ] || fail "jalv exited with status $status while loading presets"
grep -qiE "error|fail|unable|cannot" "$work/jalv-presets.log" && fail "jalv reported a problem loading presets"

for label in "${labels[@]}"; do
    grep -qF "($label)" "$work/jalv-presets.log" || fail "jalv lists no preset '$label'"
done

echo "lv2ls and lv2info list $uri with ${#labels[@]} presets; jalv ran it for a second at 48000 Hz," \
    "512-sample blocks, listed the presets and loaded each"
exit 0
