# Sourced by the test scripts that run a private JACK server and clients in the background:
# a scratch directory in $work, background processes (their ids in $pids) ended on exit, fail()
# printing every log of $work, and start_jack_dummy starting the server.

work="$(mktemp -d)"
pids=()

cleanup()
{
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2> /dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAILED: $*"
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
    exit 1
}

# A private server on the dummy driver (no audio hardware): its own name, no realtime scheduling,
# no device reservation over D-Bus. Arguments: the server's name, then options of the driver.
start_jack_dummy()
{
    export JACK_DEFAULT_SERVER="$1"
    export JACK_NO_AUDIO_RESERVATION=1
    shift

    timeout 120 jackd --no-realtime -d dummy "$@" > "$work/jackd.log" 2>&1 &
    local jackd_pid=$!
    pids+=("$jackd_pid")

    for _ in $(seq 50); do
        jack_lsp > /dev/null 2>&1 && return 0
        kill -0 "$jackd_pid" 2> /dev/null || fail "jackd exited on start"
        sleep 0.1
    done

    fail "jackd did not come up within 5 seconds"
}
