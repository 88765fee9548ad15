# Element editing and blocks on a fresh example set, from the keyboard (the
# mouse where an element is picked or a block button pressed): the activity
# menu's first item makes a line sublayer active and "&Linia" draws a line;
# "Mo&dyfikacja parametrów" (Alt+W, E, D) and a pick on the line open its
# parameters window "Edycja", where "gruba" (Tab, Down) and Enter thicken
# it; "&Modyfikacja pozycji" (Alt+W, E, M) and a pick start the line's edit
# tool, whose cursor over the line's end is its own handle cursor (the
# pointer's cursor asked of the X server, since screenshots leave it out),
# and the end dragged moves; "&Informacja" (Alt+W, E, I) and a pick show
# the window "Informacja", closed with Enter; "Usuń" (Alt+W, E, then Up
# ten times past the items from the end of the menu) and a pick delete the
# line and "&Cofnij" brings it back. The toolbar "Operacje blokowe" shown
# from the docks' menu: "NB" makes "Blok_1" in the block list, its pop-up's
# "Zmień nazwę" renames it (Escape in the box keeps the name), and "OB"
# takes it away, the list showing "Brak" again. Closing the set with "Nie"
# to the save question leaves the layer files as they were.
# Sourced by scripts/xcheck.

# The pointer's cursor as "WIDTHxHEIGHT+XHOT+YHOT OPAQUE" (cursor.c).
cursor_now() { timeout 5 "$scratch/cursor"; }
# The block list's area on the block toolbar, at the right of the top row.
block_list() { differ "$1" "$2" 880 22 110 18; }

# "Zmień nazwę" from the block list's pop-up: the input box, then the keys
# (a text typed first when there are two arguments), the box gone.
rename_block() {
  timeout 5 xdotool mousemove --window "$map" 930 31 click 3
  sleep 0.5
  key Down Return
  wait_for 100 visible "Nazwa bloku" || fail "\"Zmień nazwę\" opened no input box"
  if [ $# -eq 2 ]; then
    type_text "$1"
    shift
  fi
  key "$1"
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Nazwa bloku\$'" || fail "$1 left the input box open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 300
}

check_element_editing() {
  local original n away handle
  cc -std=c99 -O1 "$(dirname "$0")/xcheck.d/cursor.c" -o "$scratch/cursor" -lXfixes -lX11 \
    2>"$scratch/cursor-build.log" || fail "the cursor probe did not build: $(cat "$scratch/cursor-build.log")"
  open_fresh_set editset
  # The whole sheet fits the window at first, where "gruba" is hardly wider
  # than "cienka": one step nearer ("Skala", "Po&większ").
  key alt+s w
  mouse_to 1000 20
  settled edit-nearer

  # A line sublayer made active, a line drawn.
  activate_line_sublayer
  draw_line 300 300 500 330
  mouse_to 1000 20
  settled edit-drawn

  # Its parameters: "gruba".
  key alt+w e d
  sleep 0.3
  click_at 400 315
  wait_for 100 visible Edycja || fail "a pick with \"Modyfikacja parametrów\" opened no parameters window"
  local dialog
  dialog=$(visible Edycja | head -n1)
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the parameters window cannot be activated"
  sleep 0.3
  check_window_shows "$dialog" edit-params "the parameters window \"Edycja\""
  key Tab Down Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Edycja\$'" || fail "Enter left the parameters window open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key Escape
  mouse_to 1000 20
  settled edit-thick
  n=$(differ edit-drawn edit-thick 290 290 220 50)
  [ "$n" -ge 30 ] || fail "\"gruba\" did not thicken the line ($n pixels)"

  # Its position: the edit tool's cursor over the end, the end dragged.
  key alt+w e m
  sleep 0.3
  click_at 400 315
  mouse_to 700 500
  away=$(cursor_now) || fail "the pointer's cursor cannot be read"
  mouse_to 500 330
  handle=$(cursor_now) || fail "the pointer's cursor cannot be read"
  [ "$handle" != "$away" ] || fail "the cursor over the line's end is the one away from it ($handle)"
  [[ $handle == 16x16+* ]] || fail "the cursor over the line's end is not the edit tool's ($handle)"
  click_at 500 330
  mouse_to 500 380
  mouse_to 500 420
  click_at 500 420
  key Escape
  mouse_to 1000 20
  settled edit-moved
  n=$(differ edit-thick edit-moved 420 340 100 100)
  [ "$n" -ge 30 ] || fail "the line's end did not move ($n pixels)"

  # Its information.
  information_at 400 360
  check_window_shows "$info_window" edit-info "the information window"
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Informacja\$'" || fail "Enter left the information window open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key Escape

  # Deleted, and the deletion undone.
  delete_element_at 400 360
  mouse_to 1000 20
  settled edit-deleted
  n=$(differ edit-moved edit-deleted 290 290 220 140)
  [ "$n" -ge 30 ] || fail "\"Usuń\" did not take the line away ($n pixels)"
  key alt+w e c
  mouse_to 1000 20
  settled edit-undone
  n=$(differ edit-deleted edit-undone 290 290 220 140)
  [ "$n" -ge 30 ] || fail "\"Cofnij\" did not bring the deleted line back ($n pixels)"

  # A block made, renamed and taken away from the frame's block toolbar.
  dock_menu
  key Down Down Down Down Down Down Down Return
  mouse_to 1000 300
  settled blocks-shown
  n=$(colours blocks-shown "110x18+$((ox + 880))+$((oy + 22))")
  [ "$n" -ge 3 ] || fail "the toolbar \"Operacje blokowe\" shows no block list ($n colours)"
  click_at 820 31
  mouse_to 1000 300
  settled block-new
  n=$(block_list blocks-shown block-new)
  [ "$n" -ge 10 ] || fail "\"Nowy blok\" put no new block into the list ($n pixels)"
  rename_block Escape
  settled block-kept
  n=$(block_list block-new block-kept)
  [ "$n" -le 2 ] || fail "a cancelled renaming changed the block list ($n pixels)"
  rename_block Ulica Return
  settled block-renamed
  n=$(block_list block-new block-renamed)
  [ "$n" -ge 10 ] || fail "the renamed block's name does not show in the list ($n pixels)"
  click_at 843 31
  mouse_to 1000 300
  settled block-gone
  n=$(block_list blocks-shown block-gone)
  [ "$n" -le 2 ] || fail "after \"Odznacz blok\" the list does not show \"Brak\" ($n pixels)"

  # Closed without saving: the layer files as they were.
  close_unsaved "the editing"
}
extra_checks+=(check_element_editing)
