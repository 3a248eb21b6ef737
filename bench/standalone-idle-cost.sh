#!/usr/bin/env bash
# The standalone application's idle cost: starts it under a virtual display,
# with a fresh HOME (so the settings start clean) and a JACK dummy server of
# its own (48 kHz, 512-sample periods) as its audio device, lets it settle,
# and prints the CPU time the process used over a stretch of wall time, as a
# share of one core. Nothing plays; the editor shows the synth page.
#
# Usage: bench/standalone-idle-cost.sh [build dir, default build] [seconds, default 20]
#        VORLAPS_STANDALONE=path/to/Vorlaps picks another program (for a before/after comparison).
set -euo pipefail

if [[ "${1:-}" == --inside ]]; then
    app=$2 seconds=$3
    "$app" >/dev/null 2>&1 &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    sleep 5

    if ! jack_lsp -s "$JACK_DEFAULT_SERVER" 2>/dev/null | grep -qi vorlaps; then
        echo "the application did not connect to the JACK server" >&2
        exit 1
    fi

    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    # Thread switches of all the process's threads (a thread that wakes and sleeps again counts one).
    switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
    hz=$(getconf CLK_TCK)
    t0=$(date +%s.%N) c0=$(ticks) s0=$(switches)
    sleep "$seconds"
    t1=$(date +%s.%N) c1=$(ticks) s1=$(switches)
    awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "standalone, idle: %5.2f %% of one core\n", 100 * c / hz / (t1 - t0)
                 printf "standalone, idle, thread switches: %5.0f per second\n", s / (t1 - t0) }'
    exit 0
fi

build="${1:-build}"
seconds="${2:-20}"
app="$(realpath "${VORLAPS_STANDALONE:-$build/Vorlaps_artefacts/Release/Standalone/Vorlaps}")"
[[ -x "$app" ]] || { echo "missing $app (build the Vorlaps_Standalone target)" >&2; exit 2; }

server="vorlaps-idle-$$"
home="$(mktemp -d)"
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$server" --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null || true; wait "$jack" 2>/dev/null || true; rm -rf "$home"' EXIT
jack_wait -s "$server" -w -t 10 >/dev/null

HOME="$home" JACK_DEFAULT_SERVER="$server" xvfb-run -a -s "-screen 0 1920x1200x24" "$0" --inside "$app" "$seconds"
