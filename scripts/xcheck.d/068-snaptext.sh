# Snapping, placing texts and symbols and the line tools' status line on a
# fresh example set, by mouse and keys. The activity menu's "Linie" and its
# second item make BUDYNKI/0 active; the chain of lines the item starts has
# the window "Wprowadzanie linii", as "Li&nia ciągła" has (Escape ends it).
# "&Linia" (Alt+W, E, L) draws a line in an empty corner of the map, the
# status line naming the point wanted ("Początek linii" before the first
# click, "Koniec linii" after it). A second line: a right click opens its
# window "Wprowadź linie", a right click on its button "Zb" makes "Zatrzask
# bezwarunkowy" the snap mode (the status line names it), "Zamknij" closes
# the window and leaves the line running, a click beside the first line's
# end starts the new line exactly there and F2 ends it once at the pointer,
# away from every object. A third line: the snap mode back to "W" ("Bez
# zatrzasku", a right click on its button), then F4 with the pointer beside
# the first line's start snaps once onto it (F4 is the snapping key here,
# not the frame's layer panel). Texts: the whole map ("Całość", Ctrl+F2)
# zoomed in twice (Page Up),
# "Teksty" and its second item "Nazwy ulic" start the text tool; a right
# click opens "Tekst", the typed text and Enter close it, the text follows
# the pointer before the click and a click places it; a symbol ("&Symbol")
# named in its window "Symbol" and confirmed with Enter follows the pointer
# as well. The map, its street names ("ul. Polna") included, looks as
# before but for the new text once it is drawn again ("Przerysuj"). "&Zamknij
# bazę" with "Tak" to each question saves, and the layer file read back
# with the program's own reader (mkexamples --lines) holds the three lines:
# the second starting exactly at the first one's end, the third at its
# start.
# Sourced by scripts/xcheck.

check_snap_text() {
  local n before after new first second third
  open_fresh_set snapset
  before=$(budynki_lines) || fail "the layer BUDYNKI cannot be read"

  # BUDYNKI/0 active; the item starts a chain of lines, whose window is
  # "Wprowadzanie linii" as that of "Li&nia ciągła" (Escape takes it back).
  activity_button "$amenu_linie"
  sleep 0.5
  key Down Down Return
  sleep 0.5
  timeout 5 xdotool mousemove --window "$map" 150 600 click 3
  wait_for 100 visible "Wprowadzanie linii" || fail "a right click with the menu's chain of lines opened no \"Wprowadzanie linii\""
  timeout 10 xdotool windowactivate --sync "$(visible "Wprowadzanie linii" | head -n1)" || true
  sleep 0.3
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Wprowadzanie linii\$'" || fail "Escape left \"Wprowadzanie linii\" open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key Escape

  # The first line, the status line telling the point wanted.
  key alt+w e l
  sleep 0.3
  mouse_to 100 300
  shot line-start
  click_at 100 300
  mouse_to 180 320
  shot line-end
  n=$(status_differs line-start line-end)
  [ "$n" -ge 20 ] || fail "the status line says the same before and after the line's first point ($n pixels)"
  click_at 220 330
  key Escape
  sleep 0.3

  # The second line: "Zb" by a right click, "Zamknij", a click beside the end.
  key alt+w e l
  sleep 0.3
  mouse_to 150 500
  shot mode-before
  line_window 150 500
  check_window_shows "$dialog" line-window "the line window \"Wprowadź linie\""
  snap_button_right 2
  visible "Wprowadź linie" >/dev/null || fail "a right click on \"Zb\" closed the line window"
  close_line_window
  mouse_to 150 500
  shot mode-after
  n=$(status_differs mode-before mode-after)
  [ "$n" -ge 20 ] || fail "the status line does not show the snap mode chosen with \"Zb\" ($n pixels)"
  mouse_to 222 332
  click_at 223 333
  # Its end away from every object: F2 takes the pointer's point once
  # ("Zb" would refuse it).
  mouse_to 160 450
  key F2
  sleep 0.3
  key Escape
  sleep 0.3

  # The third line: "W" again, then F4 beside the first line's start.
  key alt+w e l
  sleep 0.3
  line_window 150 550
  snap_button_right 0
  close_line_window
  mouse_to 102 302
  mouse_to 103 303
  key F4
  sleep 0.3
  visible_other Eksplorator >/dev/null && fail "F4 in the line tool opened the layer panel instead of snapping"
  click_at 60 450
  key Escape
  sleep 0.3

  # Texts: "Nazwy ulic" from "Teksty"; typed, confirmed with Enter, shown at
  # the pointer, placed by a click; the street names as they were.
  key ctrl+F2
  mouse_to 1000 20
  settled whole-map
  mouse_to 500 400
  key Prior
  sleep 0.5
  key Prior
  mouse_to 1000 20
  settled names-before
  activity_button "$amenu_teksty"
  sleep 0.5
  key Down Down Return
  sleep 0.5
  mouse_to 600 600
  mouse_to 601 601
  settled text-empty
  timeout 5 xdotool mousemove --window "$map" 601 601 click 3
  wait_for 100 visible Tekst || fail "a right click with the text tool opened no window \"Tekst\""
  dialog=$(visible Tekst | head -n1)
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the text window cannot be activated"
  sleep 0.3
  check_window_shows "$dialog" text-window "the text window \"Tekst\""
  type_text WWWW
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Tekst\$'" || fail "Enter in the text field left \"Tekst\" open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 600 600
  mouse_to 601 601
  settled text-following
  n=$(differ text-empty text-following $(around 601 601 30))
  [ "$n" -ge 15 ] || fail "the typed text does not show at the pointer before the click ($n pixels)"
  click_at 601 601
  key Escape
  mouse_to 1000 20
  settled text-placed
  n=$(differ names-before text-placed $(around 601 601 30))
  [ "$n" -ge 15 ] || fail "the click placed no text ($n pixels)"

  # A symbol ("&Symbol", Alt+W, E, S): its name typed into "Symbol" and
  # confirmed with Enter, it follows the pointer before the click.
  key alt+w e s
  sleep 0.3
  mouse_to 800 600
  mouse_to 801 601
  settled symbol-empty
  timeout 5 xdotool mousemove --window "$map" 801 601 click 3
  wait_for 100 visible Symbol || fail "a right click with the symbol tool opened no window \"Symbol\""
  dialog=$(visible Symbol | head -n1)
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the symbol window cannot be activated"
  sleep 0.3
  timeout 5 xdotool mousemove --window "$dialog" 150 207 click 1
  sleep 0.2
  type_text STUDNIA
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Symbol\$'" || fail "Enter in the symbol's name left \"Symbol\" open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 800 600
  mouse_to 801 601
  settled symbol-following
  n=$(differ symbol-empty symbol-following $(around 801 601 30))
  [ "$n" -ge 8 ] || fail "the chosen symbol does not show at the pointer before the click ($n pixels)"
  key Escape
  # The map drawn again ("Przerysuj" on the zoom toolbar).
  click_at 161 31
  mouse_to 1000 20
  settled names-after
  # Everything but the new text as before (the street names across the
  # roads included).
  n=$(($(differ names-before names-after 0 70 1000 620) - $(differ names-before names-after $(around 601 601 40))))
  [ "$n" -le 5 ] || fail "inserting a text changed how the sublayer's other texts are drawn ($n pixels)"

  # Saved; the layer file read back.
  # One question for each changed layer (BUDYNKI and OPISY).
  close_saving "new lines"
  after=$(budynki_lines) || fail "the saved layer BUDYNKI cannot be read"
  new=$(comm -13 <(sort <<<"$before") <(sort <<<"$after") | sort -k2,2n)
  [ "$(wc -l <<<"$new")" -eq 3 ] || fail "BUDYNKI holds not three new lines: $new"
  first=$(sed -n 1p <<<"$new")
  second=$(sed -n 2p <<<"$new")
  third=$(sed -n 3p <<<"$new")
  set -- $first
  local start="$3 $4" end="$5 $6"
  set -- $second
  [ "$3 $4" = "$end" ] || fail "the line snapped with \"Zb\" starts at $3 $4, not at the first line's end $end"
  set -- $third
  [ "$3 $4" = "$start" ] || fail "the line snapped with F4 starts at $3 $4, not at the first line's start $start"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the snapping and the texts"
  work="$scratch/work"
}
extra_checks+=(check_snap_text)
