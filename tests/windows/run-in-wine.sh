#!/bin/bash
# Runs a Windows program of the cross-build under Wine, for the tests:
#     run-in-wine.sh <wine prefix> <program.exe> [arguments...]
# The prefix (one per build tree) is made on first use. Without a display the program gets a
# virtual X server of its own, large enough for the editor at twice its size.
set -euo pipefail

export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and their installers would ask on a dialog.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x1200x24" "$0" "$WINEPREFIX" "$@"
fi

# Debian's 64-bit loader itself: the `wine` front end would ask for the 32-bit one on every run.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

# Parallel tests share the prefix: the first one makes it while the others wait.
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$wine" wineboot --init > /dev/null 2>&1
        wineserver --wait
    fi
) 9> "$WINEPREFIX.lock"

exec "$wine" "$@"
