#!/usr/bin/env bash
# Drives the standalone application under a virtual display with real X input
# (xdotool) and reads back what it saves. Two runs:
# - keys and typing: the matrix is opened and closed with Escape, and a preset
#   rename is cancelled with Escape, each followed by arrow keys and Return,
#   which must move nothing; the cutoff chip is double-clicked, "2k" typed and
#   the scope clicked (2 kHz); the filter's attack chip takes "250 ms" and
#   Return. The window's close button saves the state, which is then read.
# - sizes: the window is given 1300 x 800 (the editor settles at scale 1.25),
#   the scale keys choose 1.0, 1300 x 800 again settles at 1.25, and a frame
#   larger than scale 1.5's size gives 1.5; the stored scale follows.
# - save as, on the bare display and then under openbox, with "Save preset
#   as…" chosen from the preset name's menu once with the keys and once with
#   the mouse: a name typed at once and Return save User/<name>.xml, the keys
#   are back with the editor (its scale key works), and the saved state names
#   the preset, as the header shows it. After the mouse route the sound is
#   changed and saved as a second name: that file is written and the first
#   preset's file, the current one, stays as it was.
# - a failed save, on the bare display and under openbox: with a file where
#   the user preset folder should be, "Save preset" shows its notice inside
#   the editor's window (no window of its own); once it is closed, with Return
#   and then with a click on OK, the keys are back with the editor (its scale
#   keys resize the window).
# Usage: standalone-driven-by-x-input.sh APP
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  HOME="$home" xvfb-run -a -s "-screen 0 2400x1600x24" "$0" --inside "$1"
  exit
fi

app=$2
settings="$HOME/.config/Vorlaps/Vorlaps.settings"
failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=1; }

pid=""
trap '[[ -z "$pid" ]] || kill "$pid" 2>/dev/null || true' EXIT

geometry() { eval "$(xdotool getwindowgeometry --shell "$win")"; }

# A checksum of what the window shows now, left of the third column (whose
# LFO picture moves all the time).
picture() { import -window "$win" -crop 860x2000+0+0 -depth 8 rgb:- 2>/dev/null | md5sum; }

# Waits until the window has taken in what was done: its picture has stopped
# changing (two looks alike), or about 10 s have passed. Input is handled in
# order, so what comes next finds the application as the last action left it.
settle() {
  local last now
  last=$(picture)
  for _ in $(seq 1 50); do
    sleep 0.1
    now=$(picture)
    [[ "$now" == "$last" ]] && return 0
    last=$now
  done
}

# Starts the application and finds the editor in its window, which adds a
# title bar and a border around the editor (1100 x 680 at scale 1.0).
start_app() {
  "$app" >/dev/null 2>&1 &
  pid=$!
  win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vorlaps$' | head -n1) || true
  [[ -n "$win" ]] || { echo "FAIL no window"; exit 1; }
  # The window is up once it holds a whole editor and stays at one size.
  local w=0 h=0
  for _ in $(seq 1 200); do
    geometry
    (( WIDTH >= 1100 && HEIGHT >= 680 && WIDTH == w && HEIGHT == h )) && break
    w=$WIDTH h=$HEIGHT
    sleep 0.1
  done
  settle
  frameW=$((WIDTH - 1100)) frameH=$((HEIGHT - 680))
  left=$((frameW / 2)) top=$((frameH - frameW / 2))
}

# The title bar's close button saves the state and quits.
close_app() {
  geometry
  xdotool mousemove --window "$win" $((WIDTH - 17)) 17 click 1
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || { pid=""; return 0; }
    sleep 0.25
  done
  fail "the application did not close"
  kill "$pid"; pid=""
}

# Clicks (or double-clicks) at a point of the editor at scale 1.0.
click() {
  xdotool mousemove --sync --window "$win" $((left + $1)) $((top + $2)) click --repeat "${3:-1}" --delay 120 1
  settle
}
keys() { xdotool key --delay 100 "$@"; settle; }
type_text() { xdotool type --delay 100 "$1"; settle; }

# Waits until the window fits an editor of a size, and checks the stored scale.
expect_editor() {
  local w=$1 h=$2 scale=$3
  for _ in $(seq 1 120); do
    geometry
    (( WIDTH == w + frameW && HEIGHT == h + frameH )) && break
    sleep 0.25
  done
  if (( WIDTH == w + frameW && HEIGHT == h + frameH )); then pass "window around an editor of $w x $h"
  else fail "window around an editor of $w x $h: it is $WIDTH x $HEIGHT"; fi
  # The settings file is written a little after the change.
  for _ in $(seq 1 80); do
    grep -q "name=\"displayScale\" val=\"$scale\"" "$settings" 2>/dev/null && break
    sleep 0.25
  done
  grep -q "name=\"displayScale\" val=\"$scale\"" "$settings" && pass "stored scale $scale" \
    || fail "stored scale $scale: $(grep -o 'name="displayScale" val="[^"]*"' "$settings")"
}

#------------------------------------------------------------------------------
start_app
click 292 372                      # the page between the columns: the editor takes the keys

click 982 618                      # EXPAND MATRIX
keys Escape Up Up Up Right Right Return

click 228 41                       # the preset's name: rename
type_text "zz"
keys Escape Up Right Return

click 435 522 2                    # the cutoff chip
type_text "2k"
click 580 200                      # the scope

click 371 546 2                    # the filter's attack chip
type_text "250 ms"
keys Return
close_app

# The processor's state as XML, from JUCE's base-64 form of its binary XML.
saved_state() {
  /usr/bin/python3 - "$settings" <<'PY'
import sys, xml.etree.ElementTree as ET
values = {v.get("name"): v.get("val") for v in ET.parse(sys.argv[1]).getroot().iter("VALUE")}
size, chars = values["filterState"].split(".", 1)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
data = sum(table.index(c) << (6 * i) for i, c in enumerate(chars)).to_bytes(int(size), "little")
sys.stdout.write(data[8:].split(b"\0")[0].decode())
PY
}

saved_state | /usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
state = ET.fromstring(sys.stdin.read())
params = {p.get("id"): float(p.get("value")) for p in state.iter("PARAM")}
failed = False
for what, id, want in [("2k typed, then a click on the scope", "filterCutoff", 2000.0),
                       ("250 ms typed, then Return", "filterAttack", 0.25),
                       ("arrow keys after the matrix closed", "outputGain", -6.0)]:
    ok = abs(params[id] - want) <= 1e-3 * max(1.0, abs(want))
    failed |= not ok
    print(("ok   " if ok else "FAIL ") + f"{id} {params[id]:g}, expected {want:g} ({what})")
loaded = state.find("UISTATE").get("presetSource")
failed |= loaded is not None
print(("ok   " if loaded is None else "FAIL ") + f"no preset loaded by Return after the rename was cancelled: {loaded}")
sys.exit(1 if failed else 0)
' || failures=1

#------------------------------------------------------------------------------
start_app
click 292 372
xdotool windowsize "$win" $((1300 + frameW)) $((800 + frameH))
expect_editor 1375 850 1.25
keys ctrl+minus
expect_editor 1100 680 1.0
xdotool windowsize "$win" $((1300 + frameW)) $((800 + frameH))
expect_editor 1375 850 1.25
xdotool windowsize "$win" $((2000 + frameW)) $((1300 + frameH))
expect_editor 1650 1020 1.5
close_app

#------------------------------------------------------------------------------
# Waits (up to 20 s) until a command succeeds.
wait_until() {
  for _ in $(seq 1 80); do "$@" && return 0; sleep 0.25; done
  return 1
}
menu_open() { (( $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) > 1 )); }
menu_window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$win" | head -n1; }
editor_has_keys() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$win" ]]; }

# "Save preset as…", the second item of the preset name's menu, chosen with
# the keys or with the mouse, and a name typed at once (without a click into
# the field) and Return: User/<name>.xml is saved, and the keys come back to
# the editor's window.
save_as() {
  local name=$1 route=$2 where=$3 file="$HOME/.config/Vorlaps/User/$1.xml"
  xdotool mousemove --window "$win" $((left + 228)) $((top + 41)) click 3
  wait_until menu_open || fail "no menu on the preset name ($where)"
  if [[ $route == keys ]]; then
    xdotool key Down Down Return
  else
    # The items are about 17 px high, the first one's middle 10 px down.
    xdotool mousemove --sync --window "$(menu_window)" 60 28
    sleep 0.3
    xdotool click 1
  fi
  wait_until eval '! menu_open' || fail "the menu stays open ($where, $route)"

  xdotool type --delay 100 "$name"
  xdotool key Return
  if wait_until test -f "$file"; then pass "User/$name.xml saved ($where, $route)"
  else fail "User/$name.xml saved ($where, $route): $(ls "$HOME/.config/Vorlaps/User" 2>/dev/null | tr '\n' ' ')"; fi
  wait_until editor_has_keys || fail "the editor's window has the keys again ($where, $route)"
}

save_as_run() {
  local name=$1 route=$2 where=$3 second=${4:-}
  rm -f "$settings"
  start_app
  click 292 372
  save_as "$name" "$route" "$where"

  if [[ -n "$second" ]]; then
    # The preset just saved is the current one; a changed sound saved as
    # another name leaves its file alone.
    local first="$HOME/.config/Vorlaps/User/$name.xml" before=none
    [[ -f "$first" ]] && before=$(md5sum < "$first")
    click 435 522 2                  # the cutoff chip
    type_text "3k"
    keys Return
    save_as "$second" "$route" "$where"
    if [[ $before != none && "$(md5sum < "$first")" == "$before" ]]; then
      pass "User/$name.xml left as it was ($where, $route)"
    else
      fail "User/$name.xml left as it was by the save as \"$second\" ($where, $route)"
    fi
    /usr/bin/python3 - "$HOME/.config/Vorlaps/User/$second.xml" "$where, $route" <<'PY' || failures=1
import sys, xml.etree.ElementTree as ET
try:
    cutoff = next(float(p.get("value")) for p in ET.parse(sys.argv[1]).iter("PARAM") if p.get("id") == "filterCutoff")
except (OSError, ET.ParseError, StopIteration):
    cutoff = None
ok = cutoff is not None and abs(cutoff - 3000.0) <= 3.0
print(("ok   " if ok else "FAIL ") + f"the changed cutoff, {cutoff}, saved under the new name ({sys.argv[2]})")
sys.exit(0 if ok else 1)
PY
    name=$second
  fi

  xdotool key ctrl+equal
  expect_editor 1375 850 1.25
  close_app

  saved_state | /usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
ui = ET.fromstring(sys.stdin.read()).find("UISTATE")
name, source = ui.get("presetName"), ui.get("presetSource", "")
ok = name == sys.argv[1] and source.endswith("/User/" + sys.argv[1] + ".xml")
print(("ok   " if ok else "FAIL ") + f"the preset is {name!r} from {source!r} ({sys.argv[2]})")
sys.exit(0 if ok else 1)
' "$name" "$where, $route" || failures=1
}

# "Save preset", the first item of the preset name's menu, chosen with the
# keys, with a file standing where the user preset folder should be.
failed_save() {
  local where=$1 before
  before=$(picture)
  xdotool mousemove --window "$win" $((left + 228)) $((top + 41)) click 3
  wait_until menu_open || fail "no menu on the preset name ($where)"
  xdotool key Down Return
  wait_until eval '! menu_open' || fail "the failure notice has a window of its own ($where)"
  settle
  [[ "$(picture)" != "$before" ]] || fail "no failure notice shows ($where)"
}

# The notice's OK button at scale 1.0, below the message (a path of two or
# three lines).
okX=549 okY=398

failed_save_run() {
  local where=$1 folder="$HOME/.config/Vorlaps/User"
  rm -f "$settings"
  rm -rf "$folder"
  mkdir -p "$(dirname "$folder")"
  echo "not a folder" > "$folder"
  start_app
  click 292 372

  failed_save "$where"
  keys Return
  xdotool key ctrl+equal
  expect_editor 1375 850 1.25

  failed_save "$where"
  click $((okX * 5 / 4)) $((okY * 5 / 4))   # at scale 1.25
  xdotool key ctrl+minus
  expect_editor 1100 680 1.0
  # Closed, the notice holds nothing back: the preset name's menu opens.
  xdotool mousemove --window "$win" $((left + 228)) $((top + 41)) click 3
  wait_until menu_open && pass "the notice closed by a click on OK ($where)" \
    || fail "the notice closed by a click on OK ($where)"
  keys Escape
  close_app
  rm -f "$folder"
}

save_as_run "My Bass 1" keys "no window manager"
save_as_run "Bass 3" mouse "no window manager" "Bass 4"
failed_save_run "no window manager"

if ! command -v openbox >/dev/null; then
  fail "openbox is not installed (scripts/deps installs it)"
else
  openbox >/dev/null 2>&1 &
  wm=$!
  trap '[[ -z "$pid" ]] || kill "$pid" 2>/dev/null || true; kill "$wm" 2>/dev/null || true' EXIT
  if wait_until sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
    save_as_run "Lead 2" keys "openbox"
    save_as_run "Lead 3" mouse "openbox" "Lead 4"
    failed_save_run "openbox"
  else
    fail "openbox did not start"
  fi
fi

exit $failures
