#!/bin/bash
# What the editor costs with its window open and no audio: runs the Standalone application on a
# virtual X server, waits for its window, lets the editor settle, then samples the process's CPU
# time over 20 s with the editor at 640 x 540 and again at 1280 x 1080, and prints both as a
# percentage of one core.
#
#   scripts/editor-cpu.sh [RUNS]
#
# With RUNS above 1 (default 1) every run is printed, then the median of each size. Builds the
# Standalone in build/ (or $HOLLOWMERE_BUILD_DIR) first; HOLLOWMERE_STANDALONE=path measures another
# binary instead (an older build, to compare). Needs Xvfb and xdotool (installed when missing and
# run as root).
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-1}"
settle_seconds="${HOLLOWMERE_SETTLE_SECONDS:-10}"
sample_seconds="${HOLLOWMERE_SAMPLE_SECONDS:-20}"

for tool in Xvfb:xvfb xdotool:xdotool; do
    if ! command -v "${tool%%:*}" > /dev/null; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "editor-cpu: ${tool%%:*} is missing (apt-get install ${tool##*:})" >&2
            exit 1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${tool##*:}" > /dev/null
    fi
done

if [ -n "${HOLLOWMERE_STANDALONE:-}" ]; then
    app="$HOLLOWMERE_STANDALONE"
else
    build_dir="${HOLLOWMERE_BUILD_DIR:-build}"
    scripts/build.sh --target Hollowmere_Standalone > /dev/null
    app="$build_dir/source/Hollowmere_artefacts/Release/Standalone/Hollowmere"
fi

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A screen larger than the biggest window, with room for the title bar.
Xvfb -displayfd 3 -screen 0 1600x1400x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# CPU time (user + system) of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
ticks_per_second="$(getconf CLK_TCK)"

# Percent of one core used by the process over the sample time.
sample() {
    local before after
    before="$(cpu_ticks "$app_pid")"
    sleep "$sample_seconds"
    after="$(cpu_ticks "$app_pid")"
    awk -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$sample_seconds" \
        'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$work/640"
: > "$work/1280"

for run in $(seq "$runs"); do
    # A fresh settings folder: no audio device is chosen, so nothing plays.
    HOME="$work/home-$run" "$app" > /dev/null 2>&1 &
    app_pid=$!
    window="$(xdotool search --sync --onlyvisible --pid "$app_pid" 2> /dev/null | head -n 1)"

    # The window opens around the editor at 640 x 540, with a title bar, borders and a notice above
    # it; the window's own constrainer keeps the editor's aspect ratio.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    frame_width=$((WIDTH - 640))
    frame_height=$((HEIGHT - 540))

    for width in 640 1280; do
        height=$((width * 540 / 640))
        xdotool windowsize --sync "$window" "$((width + frame_width))" "$((height + frame_height))"
        sleep "$settle_seconds"
        percent="$(sample)"
        echo "$percent" >> "$work/$width"
        echo "run $run, editor ${width} x ${height}: ${percent} % of a core over ${sample_seconds} s"
    done

    kill "$app_pid"
    wait "$app_pid" 2> /dev/null || true
    app_pid=""
done

echo "editor open, no audio, ${sample_seconds} s of process CPU (median of $runs):"
echo "  640 x 540:   $(median < "$work/640") % of a core"
echo "  1280 x 1080: $(median < "$work/1280") % of a core"
