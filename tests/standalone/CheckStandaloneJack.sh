#!/bin/bash
# Runs the Standalone application on JACK as a Linux user does: a JACK server on the dummy driver
# (no audio hardware), the application in a virtual X server, its audio device set to JACK in its
# settings file. Checks that it registers its ports with the server and that its outputs carry
# the processed signal of a source connected to its inputs (jack_metro's clicks, recorded with
# jack_rec). Exits 77 (a skip for ctest) only when a tool is missing.
# Usage: CheckStandaloneJack.sh STANDALONE_EXECUTABLE
set -uo pipefail

app="$1"

for tool in jackd jack_lsp jack_connect jack_metro jack_rec Xvfb sox timeout; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIPPED: $tool is missing (Debian packages jackd2, xvfb, sox)"
        exit 77
    fi
done

source "$(dirname "$0")/../support/JackDummyServer.sh"

start_jack_dummy "hollowmere-standalone-check-$$" -r 48000 -p 512 -C 2 -P 2

# The application's own settings, in a home of its own: JACK as the audio device, connected to
# the server's system ports, and the input not muted (the application mutes it by default
# against feedback through speakers).
export HOME="$work/home"
mkdir -p "$HOME/.config"
cat > "$HOME/.config/Hollowmere.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS

# The X server picks a free display number and writes it to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)

for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

timeout 100 "$app" > "$work/standalone.log" 2>&1 &
pids+=($!)

for _ in $(seq 150); do
    jack_lsp 2> /dev/null | grep -q "^Hollowmere:out_2\$" && break
    sleep 0.1
done

jack_lsp > "$work/ports.log" 2>&1
for port in in_1 in_2 out_1 out_2; do
    grep -q "^Hollowmere:$port\$" "$work/ports.log" || fail "the Standalone registered no JACK port $port"
done

# Clicks into both inputs; two seconds of both outputs recorded.
jack_metro -n metro -b 240 -f 880 -A 0.5 -D 20 > "$work/metro.log" 2>&1 &
pids+=($!)

for _ in $(seq 50); do
    jack_lsp 2> /dev/null | grep -q "^metro:" && break
    sleep 0.1
done

metro_port="$(jack_lsp 2> /dev/null | grep "^metro:" | head -n 1)"
[ -n "$metro_port" ] || fail "jack_metro registered no port"

jack_connect "$metro_port" Hollowmere:in_1 || fail "cannot connect $metro_port to Hollowmere:in_1"
jack_connect "$metro_port" Hollowmere:in_2 || fail "cannot connect $metro_port to Hollowmere:in_2"

# The first second holds the plug-in's latency and the first clicks; the recording starts after it.
sleep 1
timeout 20 jack_rec -f "$work/out.wav" -d 2 Hollowmere:out_1 Hollowmere:out_2 > "$work/rec.log" 2>&1 \
    || fail "jack_rec could not record the Standalone's outputs"

# jack_metro's clicks peak at 0.5; the plug-in at its defaults passes them on at about that level.
peaks=()
for channel in 1 2; do
    peak="$(sox "$work/out.wav" -n remix "$channel" stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')"
    awk -v p="$peak" 'BEGIN { exit !(p > 0.05 && p < 2) }' \
        || fail "output $channel peaks at '$peak': not the processed clicks"
    peaks+=("$peak")
done

grep -qiE "segmentation|abort|terminate called" "$work/standalone.log" && fail "the Standalone crashed"

echo "the Standalone registered Hollowmere:in_1, in_2, out_1, out_2 on a JACK dummy server at 48000 Hz;" \
    "clicks through it peak at ${peaks[0]} and ${peaks[1]}"
exit 0
