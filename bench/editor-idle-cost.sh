#!/usr/bin/env bash
# The editor's idle cost at every display scale: opens the plug-in's editor
# through a VST3 host under a virtual display, with a fresh HOME (so the
# settings start clean), and prints the process's CPU use per scale.
#
# Usage: bench/editor-idle-cost.sh [build dir, default build] [seconds per scale] [--no-audio]
#        VORLAPS_VST3=path/to/Vorlaps.vst3 picks another bundle (for a before/after comparison).
set -euo pipefail

build="${1:-build}"
shift || true

program="$build/bench/VorlapsEditorIdleCost_artefacts/Release/VorlapsEditorIdleCost"
bundle="${VORLAPS_VST3:-$build/Vorlaps_artefacts/Release/VST3/Vorlaps.vst3}"

for f in "$program" "$bundle"; do
    [[ -e "$f" ]] || { echo "missing $f (build the VorlapsEditorIdleCost target)" >&2; exit 2; }
done

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1920x1200x24" "$program" "$bundle" "$@"
