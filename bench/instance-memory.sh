#!/usr/bin/env bash
# The resident memory one more instance of the plug-in costs, without and with
# its editor open: loads the built VST3 as a host does, adds instances one
# after another under a virtual display with a fresh HOME, and prints the
# resident size after each and the growth per added instance. With --floors
# also, for reference, each instance with an empty window of the editor's size
# in place of its editor, and with one in which a small band keeps moving.
#
# Usage: bench/instance-memory.sh [build dir, default build] [instances, default 6] [--floors]
#        VORLAPS_VST3=path/to/Vorlaps.vst3 picks another bundle (for a before/after comparison).
set -euo pipefail

build="${1:-build}"
count="${2:-6}"
modes=("" --editor)
[[ "${3:-}" == --floors ]] && modes+=(--window --animated-window)

program="$build/bench/VorlapsInstanceMemory_artefacts/Release/VorlapsInstanceMemory"
bundle="${VORLAPS_VST3:-$build/Vorlaps_artefacts/Release/VST3/Vorlaps.vst3}"

for f in "$program" "$bundle"; do
    [[ -e "$f" ]] || { echo "missing $f (build the VorlapsInstanceMemory target)" >&2; exit 2; }
done

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

for mode in "${modes[@]}"; do
    HOME="$home" xvfb-run -a -s "-screen 0 1920x1200x24" "$program" "$bundle" "$count" $mode
done
