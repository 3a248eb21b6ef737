#!/usr/bin/env bash
# Two instances of the plug-in in one host process (VorlapsTwoEditorsHost),
# editor A and editor B side by side, driven with real X input (xdotool), once
# on a bare display (no window manager) and once under openbox, which hands
# the focus to the host's window on every click. B's preset browser is open.
# A click into a text field leaves the keys there:
# - "rock" typed into B's search box filters B's list;
# - a value typed into the field of A's cutoff chip (a double-click opens it)
#   and Return set A's cutoff, as the host reads it, and close the field.
# For each of A's dialogs, "Save preset as…" (the name dialog) and "Replace
# preset?" (the question):
# - a click on a category in B's sidebar reaches B: B's list changes;
# - a click into B's search box and keys typed there reach B's search box,
#   and never A's dialog: no preset file is written or replaced;
# - Escape, after a click into A's dialog, closes it: still nothing written.
# Then, on the bare display, B's window over part of A's, and A's name
# dialog or its own file chooser (where the system has no file dialog) open:
# clicks and keys on B over A reach B alone, the first click after A's menu
# too, and A loads the file chosen in its chooser.
# Usage: two-editors-driven-by-x-input.sh HOST BUNDLE
# With VORLAPS_SHOTS=<folder>, a screenshot of the display is kept there
# after each step.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  HOME="$home" xvfb-run -a -s "-screen 0 2400x1600x24" "$0" --inside "$1" "$2"
  exit
fi

host=$2 bundle=$3
user="$HOME/.config/Vorlaps/User"
report="$HOME/host-output"
failures=0
where=""
pass() { echo "ok   $* ($where)"; }
fail() { echo "FAIL $* ($where)"; failures=1; }

pid="" wm=""
trap '[[ -z "$pid" ]] || kill "$pid" 2>/dev/null || true; [[ -z "$wm" ]] || kill "$wm" 2>/dev/null || true' EXIT

# Waits (up to 20 s) until a command succeeds.
wait_until() {
  for _ in $(seq 1 80); do "$@" && return 0; sleep 0.25; done
  return 1
}

shot_number=0
shot() {
  [[ -n "${VORLAPS_SHOTS:-}" ]] || return 0
  mkdir -p "$VORLAPS_SHOTS"
  shot_number=$((shot_number + 1))
  import -window root -crop 2300x720+0+0 "$VORLAPS_SHOTS/$(printf %02d "$shot_number")-${where// /-}-${1// /-}.png" 2>/dev/null || true
}

# Checksums of what a window shows now, of a part of it (WxH+X+Y) or all of it.
# (import never returns for a window that has gone, as when the host has
# ended: it is given 20 s.)
picture_of() { timeout 20 import -window "$1" ${2:+-crop "$2"} -depth 8 rgb:- 2>/dev/null | md5sum; }
# Both editors, A left of its third column (whose LFO picture moves all the time).
picture() { echo "$(picture_of "$a" 860x680+0+0) $(picture_of "$b")"; }
# B's preset list, between the browser's sidebar and its detail column, and
# B's search box.
b_list() { picture_of "$b" 600x620+220+70; }
b_search_box() { picture_of "$b" 400x30+250+34; }
# The middle of A, where its dialogs show.
a_middle() { picture_of "$a" 300x120+400+260; }
# A's cutoff chip, in its filter section.
a_cutoff_chip() { picture_of "$a" 132x24+362+510; }
# Waits (up to 5 s) until a picture differs from what it was: settle may
# return before a loaded machine has painted what was done.
differs() {
  local before=$1; shift
  for _ in $(seq 1 50); do [[ "$("$@")" != "$before" ]] && return 0; sleep 0.1; done
  return 1
}
expect_dialog_in_a() {
  if differs "$1" a_middle; then pass "A shows its $2"
  else fail "A shows its $2: its middle stays as it was"; fi
}

# Waits until both windows have taken in what was done: their pictures have
# stopped changing (two looks alike), or about 10 s have passed. Input is
# handled in order, so what comes next finds the editors as the last action
# left them.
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

# Clicks (or double-clicks) at a point of an editor (at scale 1.0: each
# window holds just its editor, 1100 x 680; a window manager frames it).
click() {
  xdotool mousemove --sync --window "$1" "$2" "$3" click "${4:-1}"
  settle
}
double_click() {
  xdotool mousemove --sync --window "$1" "$2" "$3" click --repeat 2 --delay 120 1
  settle
}
# Clicks at a point of an editor while the host is held still, as when its
# message thread is busy as the user moves there and presses: the host then
# takes the move and the press together, the button already down.
click_while_busy() {
  kill -STOP "$pid"
  xdotool mousemove --sync --window "$1" "$2" "$3" mousedown 1
  kill -CONT "$pid"
  sleep 0.3
  xdotool mouseup 1
  settle
}
type_text() { xdotool type --delay 100 "$1"; settle; }
keys() { xdotool key --delay 100 "$@"; settle; }

# The files in the user preset folder, as one line.
user_files() { ls -A "$user" 2>/dev/null | tr '\n' ' '; }
md5_of() { md5sum < "$1" 2>/dev/null || echo none; }

# Starts the host, with B's window's top left at X,Y if given, and waits
# until both editors show.
start_host() {
  "$host" "$bundle" 300 ${1:+"$1"} >>"$report" 2>&1 &
  pid=$!
  a=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vorlaps A$' | head -n1) || true
  b=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vorlaps B$' | head -n1) || true
  [[ -n "$a" && -n "$b" ]] || { fail "the host shows no two editor windows"; return 1; }
  wait_until editor_sized || { fail "the editors' windows are not 1100 x 680"; return 1; }
  wait_until painted "$a" && wait_until painted "$b" || { fail "the editors do not paint"; return 1; }
  settle
}

editor_sized() {
  local w
  for w in "$a" "$b"; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    (( WIDTH == 1100 && HEIGHT == 680 )) || return 1
  done
}
# An editor paints a little after its window maps: until then it is one colour.
painted() { (( $(import -window "$1" -format %k info: 2>/dev/null || echo 0) > 1 )); }

stop_host() {
  local status
  kill "$pid"
  wait "$pid" 2>/dev/null && status=0 || status=$?
  pid=""
  (( status == 0 )) || fail "the host ended with status $status after SIGTERM"
}

# A parameter's value as the host reads it (the host prints them all on
# SIGUSR1). Usage: parameter A|B NAME
parameter() {
  : >"$report"
  kill -USR1 "$pid"
  wait_until grep -qx "end of parameters" "$report" || return 0
  sed -n "s/^$1 $2: //p" "$report"
}

# The host's windows on display now (each editor's window holds the
# plug-in's own window as well).
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
is_shown() { shown | grep -qx "$1"; }

# "Save preset as…", the second item of the menu on A's preset name, chosen
# with the mouse (the keys would go to whichever window has the focus).
open_save_as_in_a() { choose_on_a_preset_name 28; }

# Chooses the item at a height of the menu on A's preset name with the mouse.
choose_on_a_preset_name() {
  local item_y=$1 before menu="" try
  before=$(shown)
  new_window() { menu=$(comm -13 <(echo "$before") <(shown) | head -n1); [[ -n "$menu" ]]; }
  # Under a window manager the menu now and then closes as it opens (the
  # same race for the focus as a field's first click): A's preset name is
  # clicked again, up to three times, and a second try is told.
  for try in 1 2 3; do
    xdotool mousemove --sync --window "$a" 228 41 click 3
    for _ in $(seq 1 20); do new_window && break; sleep 0.25; done
    [[ -n "$menu" ]] && break
    settle
  done
  [[ -n "$menu" ]] || { fail "no menu on A's preset name"; return 1; }
  (( try == 1 )) || echo "note the menu on A's preset name opened at click $try ($where)"
  # The items are about 17 px high, the first one's middle 10 px down. A
  # menu takes no click in its first quarter of a second.
  xdotool mousemove --sync --window "$menu" 60 "$item_y"
  sleep 0.3
  xdotool click 1
  wait_until eval '! is_shown "$menu"' || fail "the menu on A's preset name stays open"
  settle
}

# A dialog open in A: a click on one of B's categories (at a height in its
# sidebar), a click into B's search box, a text typed and keys pressed there,
# then a click into A's dialog and Escape. Neither the keys nor Escape may
# write to the user preset folder, and the file "guarded" (if any) keeps its
# checksum.
# Usage: check_dialog_in_a DIALOG CATEGORY_Y TEXT KEYS [GUARDED]
check_dialog_in_a() {
  local dialog=$1 category_y=$2 text=$3 then_keys=$4 guarded=${5:-}
  local files before list box
  files=$(user_files)
  before=$( [[ -n "$guarded" ]] && md5_of "$guarded" || echo none)

  list=$(b_list)
  click "$b" 60 "$category_y"      # a category in B's sidebar
  shot "b-category-with-$dialog-open"
  if differs "$list" b_list; then pass "a click on a category in B reaches B (A's $dialog open)"
  else fail "a click on a category in B reaches B (A's $dialog open): B's list stays as it was"; fi

  box=$(b_search_box)
  click "$b" 400 46                # B's search box
  type_text "$text"
  [[ -z "$then_keys" ]] || keys $then_keys
  shot "b-typed-with-$dialog-open"
  if differs "$box" b_search_box; then pass "B's search box shows the keys typed into it (A's $dialog open)"
  else fail "B's search box shows the keys typed into it (A's $dialog open): it stays as it was"; fi
  if [[ "$(user_files)" == "$files" ]]; then pass "keys typed into B write no preset (A's $dialog open)"
  else fail "keys typed into B write no preset (A's $dialog open): User/ holds $(user_files)"; fi
  if [[ -n "$guarded" ]]; then
    if [[ "$(md5_of "$guarded")" == "$before" ]]; then pass "keys typed into B leave $(basename "$guarded") as it was (A's $dialog open)"
    else fail "keys typed into B leave $(basename "$guarded") as it was (A's $dialog open): it was replaced"; fi
  fi

  files=$(user_files)
  before=$( [[ -n "$guarded" ]] && md5_of "$guarded" || echo none)
  click "$a" 550 300               # A's dialog
  keys Escape
  shot "a-escape-in-$dialog"
  if [[ "$(user_files)" == "$files" && ( -z "$guarded" || "$(md5_of "$guarded")" == "$before" ) ]]; then
    pass "Escape in A's $dialog writes nothing"
  else
    fail "Escape in A's $dialog writes nothing: User/ holds $(user_files)"
  fi
}

# A click into a text field of an editor leaves the keys there, whichever
# window the window manager gave the focus to on the way: "rock" typed into
# B's search box filters B's list (B's search box is emptied again after);
# a value typed into A's cutoff field and Return set A's cutoff and close
# the field (Escape then changes nothing there).
typing_checks() {
  local list box chip cutoff
  # Each field is typed into once it shows that the click reached it (the
  # box its outline, the chip its open field): keys typed before go to
  # whichever window had the focus then.
  # Under a window manager a click now and then leaves the keys where they
  # were (a race between the host's and the plug-in's focus requests): the
  # field is clicked again once, as a user would, and the second try is told.
  local try
  list=$(b_list)
  for try in 1 2; do
    box=$(b_search_box)
    click "$b" 400 46              # B's search box
    differs "$box" b_search_box || true
    type_text rock
    shot "b-typed-rock-$try"
    differs "$list" b_list && break
  done
  if [[ "$(b_list)" == "$list" ]]; then fail "rock typed into B's search box filters B's list: it stays as it was"
  elif (( try == 1 )); then pass "rock typed into B's search box filters B's list"
  else pass "rock typed into B's search box filters B's list, at the second click"; fi
  keys ctrl+a BackSpace

  is_2k() { awk -v hz="$1" 'BEGIN { exit !(hz != "" && hz > 1999 && hz < 2001) }'; }
  for try in 1 2; do
    chip=$(a_cutoff_chip)
    click "$a" 435 522             # A's cutoff chip, which takes the keys
    differs "$chip" a_cutoff_chip || true
    sleep 0.5                      # longer than a double-click
    chip=$(a_cutoff_chip)
    double_click "$a" 435 522      # the chip's value field
    differs "$chip" a_cutoff_chip || true
    type_text 2k
    keys Return
    shot "a-cutoff-typed-$try"
    cutoff=$(parameter A cutoff)
    is_2k "$cutoff" && break
    keys Escape                    # a field left open by the first try
  done
  if ! is_2k "$cutoff"; then fail "2k and Return typed into A's cutoff field set A's cutoff: the host reads ${cutoff:-nothing}"
  elif (( try == 1 )); then pass "2k and Return typed into A's cutoff field set A's cutoff"
  else pass "2k and Return typed into A's cutoff field set A's cutoff, at the second click"; fi
  chip=$(a_cutoff_chip)
  keys Escape
  if [[ "$(a_cutoff_chip)" == "$chip" ]]; then pass "A's cutoff field closes on Return"
  else fail "A's cutoff field closes on Return: Escape still changed the chip"; fi
}

# A's dialogs, the name dialog and then the question, with keys and clicks
# aimed at B.
dialog_checks() {
  local middle saved
  # The name dialog: "rock" and Return typed into B.
  middle=$(a_middle)
  open_save_as_in_a
  shot a-name-dialog
  expect_dialog_in_a "$middle" "name dialog"
  check_dialog_in_a "name dialog" 310 rock Return             # LEADS

  # B's search box emptied again, for the next case.
  click "$b" 400 46
  keys ctrl+a BackSpace

  # The question: A saved as "x", another preset loaded, "Save preset as…"
  # with the same name; "r" typed into B.
  open_save_as_in_a
  type_text "x"
  keys Return
  if wait_until test -f "$user/x.xml"; then pass "A saved as User/x.xml"
  else fail "A saved as User/x.xml: User/ holds $(user_files)"; fi

  click "$a" 378 32                  # A's next preset
  saved=$(md5_of "$user/x.xml")
  open_save_as_in_a
  type_text "x"
  middle=$(a_middle)
  keys Return
  shot a-replace-question
  expect_dialog_in_a "$middle" "replace question"
  if [[ "$(md5_of "$user/x.xml")" == "$saved" ]]; then pass "x.xml waits for the answer"
  else fail "x.xml waits for the answer: it was replaced"; fi
  check_dialog_in_a "replace question" 346 r "" "$user/x.xml"   # KEYS
}

#------------------------------------------------------------------------------
# B's window over the right part of A's, on top of it. The window system
# brings a window forward when it is clicked, and JUCE finds the window under
# the pointer in its own order of the windows: a dialog open in A must not
# put A before B there, or B takes no click where it lies over A.

# Where B lies over A: B's BROWSE (clicked while the host is busy), a
# category (at a height in its sidebar) in its browser, its search box and
# "rock" typed there; then keys pressed there, if given.
# Usage: check_b_over_a_with DIALOG CATEGORY_Y [KEYS]
check_b_over_a_with() {
  local dialog=$1 category_y=$2 then_keys=${3:-} list box
  list=$(b_list)
  click_while_busy "$b" 450 32     # B's BROWSE
  shot "overlap-b-browser-with-$dialog-open"
  if differs "$list" b_list; then pass "a click on B over A reaches B (A's $dialog open)"
  else fail "a click on B over A reaches B (A's $dialog open): B's browser does not open"; fi

  list=$(b_list)
  click "$b" 60 "$category_y"      # a category in B's sidebar
  if differs "$list" b_list; then pass "a click on a category of B over A reaches B (A's $dialog open)"
  else fail "a click on a category of B over A reaches B (A's $dialog open): B's list stays as it was"; fi

  box=$(b_search_box)
  click "$b" 400 46                # B's search box
  type_text rock
  shot "overlap-b-typed-with-$dialog-open"
  if differs "$box" b_search_box; then pass "B's search box over A shows the keys typed into it (A's $dialog open)"
  else fail "B's search box over A shows the keys typed into it (A's $dialog open): it stays as it was"; fi
  [[ -z "$then_keys" ]] || keys $then_keys
}

#------------------------------------------------------------------------------
# Where the system has no file dialog, "Load preset from file…" shows the
# editor's own chooser inside A. What is clicked and typed into B, Return
# included, acts on B alone: A loads nothing. A loads the file chosen in
# its own chooser.
a_preset_name() { picture_of "$a" 300x24+100+28; }
overlap_checks() {
  local name middle files
  start_host 600,200               # B's left 500 and top 480 lie over A
  shot overlap-start

  # A's name dialog, opened from its menu with the mouse, its field holding
  # the keys: clicks on B over A reach B, the first one too (the menu left
  # the pointer's buttons to be read again at the next move), and the keys
  # typed there write nothing for A.
  middle=$(a_middle)
  open_save_as_in_a
  shot overlap-a-name-dialog
  expect_dialog_in_a "$middle" "name dialog"
  files=$(user_files)
  check_b_over_a_with "name dialog" 310
  keys ctrl+a BackSpace Escape     # B's search box emptied, its browser closed
  click "$a" 450 300               # A's dialog, where B does not cover it
  keys Escape
  if [[ "$(user_files)" == "$files" ]]; then pass "Escape in A's name dialog writes nothing (B over A)"
  else fail "Escape in A's name dialog writes nothing (B over A): User/ holds $(user_files)"; fi

  if command -v zenity >/dev/null || command -v kdialog >/dev/null; then
    echo "skip the editor's own file chooser: the system has a file dialog"
  else
    # A preset file that comes first in the chooser's list.
    mkdir -p "$user"
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
      '<PARAMS displayName="chosen in A"><PARAM id="filterCutoff" value="1234.0"/></PARAMS>' > "$user/a chosen.xml"
    name=$(a_preset_name)
    middle=$(a_middle)
    choose_on_a_preset_name 56       # "Load preset from file…"
    shot a-file-chooser
    expect_dialog_in_a "$middle" "file chooser"
    keys Down                        # the first file in A's list
    check_b_over_a_with "file chooser" 346 Return
    if [[ "$(a_preset_name)" == "$name" ]]; then pass "keys typed into B load nothing into A (A's file chooser open)"
    else fail "keys typed into B load nothing into A (A's file chooser open): A's preset changed"; fi

    click "$a" 450 150               # A's chooser, where B does not cover it
    keys Return
    shot a-loaded-from-chooser
    if differs "$name" a_preset_name; then pass "A loads the file chosen in its own chooser"
    else fail "A loads the file chosen in its own chooser: its preset name stays as it was"; fi
  fi
  stop_host
}

# One run of the host: B's browser opened, then the checks above.
run() {
  where=$1
  rm -rf "$user"
  if ! start_host; then
    kill "$pid" 2>/dev/null || true
    pid=""
    return
  fi
  shot start
  click "$b" 450 32                # B's BROWSE: its preset browser
  shot b-browser
  typing_checks
  dialog_checks
  stop_host
  [[ "$where" != "no window manager" ]] || overlap_checks
}

run "no window manager"

if ! command -v openbox >/dev/null; then
  where=openbox
  fail "openbox is not installed (scripts/deps installs it)"
else
  openbox >/dev/null 2>&1 &
  wm=$!
  if wait_until sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'; then
    run openbox
  else
    where=openbox
    fail "openbox did not start"
  fi
fi

exit $failures
