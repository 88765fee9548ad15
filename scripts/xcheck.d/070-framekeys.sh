# The frame's state and the keyboard on a fresh example set. Before any
# document the frame is shot as a reference. In the document: "&Skala" has
# letters ("Po&większ" with Alt+S, W zooms in, "&Całość" with Alt+S, C
# shows the whole set again); "Ek&splorator" (Alt+W, S) opens the layer
# panel; "&Ustal warstwę" (F5) and "Akt&ywuj warstwę" (Alt+W, Y; T is the plug-ins' "Wtyczka &testowa") say in the
# status line that the map is to be pointed at, and Escape takes that text
# away again; "Szukaj &działki" of "Marker &1" (Alt+M, M, 1, D), with the
# set's parcel base open, opens the parcel search "Szukaj działki" (no
# error), which Escape closes leaving the map as it was; a line drawn and
# picked with "&Informacja" (Alt+W, E, I) shows "Informacja" below the
# frame's menu bar, wide and tall enough for its rows (no scroll bar);
# "Usu&ń" (the tenth item from the end of "&Edycja") and a pick take the
# line away with no mark of it, nor of its erasing, left on the map; closing the set with "n" (no Alt) answers "Nie" to the
# save question, and with the last document gone the status line and the
# toolbars are as before any document. The chooser's "&Nowe okno" (Alt+N)
# opens a second document, so that "K&askada" arranges two. The
# configuration's file dialog (the visibility menus' "Zm&ień") shows with a
# Polish caption (its Polish dates and sizes: the platform tests). The program says nothing in English about a missing sound
# server.
# Sourced by scripts/xcheck.

# The frame's height, for the status line at its bottom.
fk_frame_height() { timeout 5 xwininfo -id "$frame" | sed -n 's/^ *Height: *//p'; }
# The status line's hint part (its left half) and the whole line.
fk_hint_differ() { differ "$1" "$2" 4 $(($(fk_frame_height) - 19)) 480 16; }
fk_status_differ() { differ "$1" "$2" 4 $(($(fk_frame_height) - 19)) 1000 16; }
# A window of the program other than the frame that has come up (its id).
fk_other_window() {
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [ "$w" = "$frame" ] && continue
    [ "$(timeout 5 xwininfo -id "$w" | sed -n 's/^ *Width: *//p')" -gt 100 ] && { echo "$w"; return 0; }
  done
  return 1
}

check_frame_keys() {
  local set="$scratch/fkset" n info wx wy ww wh fy hint_shot dialog name
  [ -x "$builder" ] || fail "no example set builder beside the program"
  fresh_example_set "$set" "$scratch/mkexamples-fkset.log" || fail "the example set was not built"
  for file in nk1l.lin nk1.sym litt.ch1 font.ch1; do cp -n "$set/$file" "$scratch/bin/" 2>/dev/null || true; done
  local menus
  menus=$(cd "$(dirname "$0")/../examples/Menu" && pwd)
  printf '[Menu widoczno\x9cci]\r\n1=Przyk\xb3adowe menu widoczno\x9cci,%s/widocz.mnu\r\n[Menu aktywno\x9cci]\r\n1=Przyk\xb3adowe menu aktywno\x9cci,%s/aktywn.mnu\r\n' \
    "$menus" "$menus" >"$set/tolvika.ini"
  original=$(layer_sums "$set")
  work="$set"
  start_frame
  map=$frame
  map_origin
  mouse_to 1000 300
  settled fk-nodoc
  open_set Przyklad

  # "&Skala" by its letters. The parcel base that the visibility menu's
  # "AutoStart" loads comes in after the document's first view was fitted
  # and widens the set's extent: "&Całość" first, so that the reference
  # shows the whole set as "&Całość" fits it.
  key alt+s c
  mouse_to 1000 20
  settled fk-opened
  key alt+s w
  mouse_to 1000 20
  settled fk-zoomed
  n=$(differ fk-opened fk-zoomed 50 120 900 500)
  [ "$n" -ge 5000 ] || fail "\"Po&większ\" (Alt+S, W) did not zoom in ($n pixels changed)"
  key alt+s c
  mouse_to 1000 20
  settled fk-whole
  n=$(differ fk-opened fk-whole 50 120 900 500)
  [ "$n" -le 200 ] || fail "\"&Całość\" (Alt+S, C) did not show the whole set again ($n pixels differ)"

  # "Ek&splorator" by its letter.
  key alt+w s
  wait_for 100 visible_other Eksplorator || fail "\"Ek&splorator\" (Alt+W, S) did not open the layer panel"
  timeout 10 xdotool windowactivate --sync "$(visible_other Eksplorator | head -n1)" || true
  sleep 0.3
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"

  # The pointing tools say what they want in the status line, and their
  # text goes with them.
  # (Activating first: "Ustal warstwę" last leaves the button's first picture.)
  for hint_shot in "alt+w_y fk-activate" "F5 fk-find"; do
    set -- $hint_shot
    mouse_to 500 400
    settled "$2-before"
    key ${1/_/ }
    sleep 0.5
    mouse_to 500 400
    settled "$2"
    n=$(fk_hint_differ "$2-before" "$2")
    [ "$n" -ge 40 ] || fail "\"$1\" showed no hint in the status line ($n pixels changed)"
    key Escape
    mouse_to 500 400
    settled "$2-ended"
    n=$(fk_hint_differ "$2-before" "$2-ended")
    [ "$n" -le 5 ] || fail "the hint of \"$1\" stayed in the status line after Escape ($n pixels)"
  done

  # "Szukaj &działki" with the set's parcel base: the parcel search's
  # window, not the message of a set without a parcel base; Escape closes
  # it, and the empty marker draws nothing.
  mouse_to 500 400
  settled fk-search-before
  key alt+m m 1 d
  wait_for 100 visible "Szukaj działki" ||
    fail "\"Szukaj działki\" with a parcel base did not open its window"
  escape_window "Szukaj działki" fk-search-window
  mouse_to 500 400
  settled fk-searched
  n=$(differ fk-search-before fk-searched 50 120 900 500)
  [ "$n" -le 5 ] || fail "\"Szukaj działki\" with a parcel base changed the map ($n pixels)"

  # A line drawn, its information, then deleted.
  activate_line_sublayer
  mouse_to 1000 20
  settled fk-active
  draw_line 300 300 500 330
  mouse_to 1000 20
  settled fk-drawn
  n=$(differ fk-active fk-drawn 290 290 220 50)
  [ "$n" -ge 30 ] || fail "the line was not drawn ($n pixels)"

  information_at 330 304
  dialog=$info_window
  check_window_shows "$dialog" fk-info "the information window"
  info=$(timeout 5 xwininfo -id "$dialog")
  wx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  wy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  ww=$(sed -n 's/^ *Width: *//p' <<<"$info")
  wh=$(sed -n 's/^ *Height: *//p' <<<"$info")
  fy=$(timeout 5 xwininfo -id "$frame" | sed -n 's/^ *Absolute upper-left Y: *//p')
  [ "$wy" -ge $((fy + 40)) ] || fail "\"Informacja\" opened over the frame's menu bar (at $wy, the frame at $fy)"
  # No scroll bar: the last pixels inside the box's right and bottom edges
  # (the text keeps a margin from them; a scroll bar covers them) are plain.
  n=$(colours fk-info "4x$((wh - 60))+$((wx + ww - 7))+$((wy + 8))")
  [ "$n" -le 2 ] || fail "\"Informacja\" is too short or narrow: a scroll bar at its right ($n colours)"
  n=$(colours fk-info "$((ww - 40))x4+$((wx + 8))+$((wy + wh - 36 - 7))")
  [ "$n" -le 2 ] || fail "\"Informacja\" is too narrow: a scroll bar at its bottom ($n colours)"
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Informacja\$'" || fail "Enter left the information window open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key Escape

  delete_element_at 330 304
  mouse_to 1000 20
  settled fk-deleted
  n=$(differ fk-drawn fk-deleted 290 290 220 50)
  [ "$n" -ge 30 ] || fail "\"Usuń\" did not take the line away ($n pixels)"
  n=$(differ fk-active fk-deleted 200 200 400 250)
  [ "$n" -le 3 ] || fail "\"Usuń\" left marks on the map ($n pixels differ from before the line)"

  # "n" answers "Nie"; the frame is then as before any document.
  key alt+b z
  wait_for 100 visible "Potwierdź" || fail "closing the set with a changed layer asked nothing"
  timeout 10 xdotool windowactivate --sync "$(visible "Potwierdź" | head -n1)" || true
  sleep 0.3
  key n
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Potwierdź\$'" || fail "\"n\" did not answer the save question"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 300
  settled fk-closed
  [ "$(layer_sums "$set")" = "$original" ] || fail "\"n\" saved the changed layer"
  n=$(fk_status_differ fk-nodoc fk-closed)
  [ "$n" -le 5 ] || fail "the status line keeps a text after the last document closed ($n pixels)"
  n=$(differ fk-nodoc fk-closed 0 20 1000 60)
  [ "$n" -le 20 ] || fail "the toolbars differ from before any document ($n pixels): a button stays enabled"

  # "&Nowe okno" by its letter: two documents, arranged.
  open_set Przyklad preselected
  key alt+b o
  wait_for 100 visible "Wybór bazy" || fail "the database chooser did not open for a second document"
  timeout 10 xdotool windowactivate --sync "$(visible "Wybór bazy" | head -n1)" || true
  sleep 0.3
  key alt+n Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Wybór bazy\$'" || fail "Enter left the chooser open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled fk-two
  key alt+b a
  mouse_to 1000 20
  settled fk-cascade
  n=$(differ fk-two fk-cascade 0 120 1000 560)
  [ "$n" -ge 2000 ] || fail "\"K&askada\" changed nothing: \"&Nowe okno\" (Alt+N) opened no second document ($n pixels)"
  key alt+b z
  sleep 0.5
  key alt+b z
  sleep 0.5
  # (A menu left open when both had gone is closed.)
  key Escape Escape
  mouse_to 1000 300
  settled fk-closed-two
  n=$(fk_status_differ fk-nodoc fk-closed-two)
  [ "$n" -le 5 ] || fail "the status line keeps a text after the last of two documents closed ($n pixels)"

  # The toolkit's file dialog from the configuration speaks Polish.
  open_settings
  key Home Down Down
  key Right Down
  key alt+i
  wait_for 100 sh -c "xdotool search --onlyvisible --pid $program_pid | while read -r w; do
      n=\$(xdotool getwindowname \"\$w\"); [ \"\$n\" != Tolvika ] && [ \"\$n\" != Konfiguracja ] && echo \"\$w\"; done | grep -q ." ||
    fail "\"Zm&ień\" opened no file dialog"
  for dialog in $(timeout 5 xdotool search --onlyvisible --pid "$program_pid"); do
    name=$(timeout 5 xdotool getwindowname "$dialog")
    [ "$name" != Tolvika ] && [ "$name" != Konfiguracja ] && break
  done
  echo "xcheck: the file dialog is \"$name\""
  case "$name" in
    *Open* | *Save* | *File* | *Look*) fail "the file dialog's caption is English: \"$name\"" ;;
  esac
  timeout 10 xdotool windowactivate --sync "$dialog" || true
  sleep 0.5
  check_window_shows "$dialog" fk-filedialog "the file dialog"
  key Escape
  sleep 0.5
  timeout 10 xdotool windowactivate --sync "$window" || true
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Konfiguracja\$'" || fail "Escape left the configuration open"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the frame's keys"
  ! grep -q "PulseAudioService" "$scratch/program.log" || fail "the program told the sound server's failure in English"
  [ "$(grep -c "serwerem dźwięku" "$scratch/program.log" || true)" -le 1 ] || fail "the missing sound server was told more than once"
  work="$scratch/work"
}
extra_checks+=(check_frame_keys)
