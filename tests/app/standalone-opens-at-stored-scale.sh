#!/usr/bin/env bash
# Starts the standalone application under a virtual display with a settings
# file that stores a display scale, and checks that the editor window opens at
# that scale's size. Usage: standalone-opens-at-stored-scale.sh APP SCALE WIDTH HEIGHT
set -euo pipefail

app=$1 scale=$2 width=$3 height=$4
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/Vorlaps"
cat >"$home/.config/Vorlaps/Vorlaps.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="displayScale" val="$scale"/>
</PROPERTIES>
XML

export HOME="$home"
export app width height
xvfb-run -a -s "-screen 0 2400x1600x24" bash -c '
  "$app" >/dev/null 2>&1 &
  pid=$!
  # The standalone window adds its frame and title bar around the editor, so
  # the window is a little larger than the editor at that scale.
  # Up to a minute: a busy machine starts it slowly.
  found=""
  for _ in $(seq 1 240); do
    sleep 0.25
    size=$(xwininfo -root -tree 2>/dev/null | grep -E "\"Vorlaps\": \(" | grep -oE " [0-9]+x[0-9]+\+" | head -n1 | tr -d " +")
    if [[ -n "$size" ]]; then
      w=${size%x*} h=${size#*x}
      if (( w >= width && w <= width + 16 && h >= height && h <= height + 48 )); then found=yes; break; fi
    fi
  done
  echo "window: ${size:-none}"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  [[ -n "$found" ]] || { echo "the window is not the editor at ${width}x${height}" >&2; exit 1; }
'
grep -q "displayScale" "$home/.config/Vorlaps/Vorlaps.settings"
echo "standalone opened at ${width}x${height} for scale $scale"
