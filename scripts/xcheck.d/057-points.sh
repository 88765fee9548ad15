# Point entry, the generator and the base-line window on a fresh example
# set, from the keyboard (the mouse where points are pointed): the activity
# menu's first item makes a line sublayer active; "P&unkt" (Alt+W, E, U) and
# a click put a point on the map; "&Generator" (Alt+W, E, G) starts the
# generator tool, whose window "Generator" (a right click on the map; the
# set has no generator file, which the library tells first) chooses the
# built-in embankment "SKARPA_P" (typed into its generator box)
# and is closed with "Zamknij", and four clicks draw the embankment; the point
# tool's snapping window "Zatrzask" (a right click) opens the base-line
# window "Linia bazowa" from its "Linia bazowa" button (Tab to it, the space
# bar), and Escape closes both. Closing the set with "Nie" to the save
# question leaves the layer files as they were.
# Sourced by scripts/xcheck.

# Opens the window captioned $1 with a right click at the map point ($2, $3)
# and makes it the active one, kept in $dialog.
right_click_window() {
  timeout 5 xdotool mousemove --window "$map" "$2" "$3" click 3
  wait_for 100 visible "$1" || fail "a right click opened no window \"$1\""
  dialog=$(visible "$1" | head -n1)
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the window \"$1\" cannot be activated"
  sleep 0.3
}
# A message box of the program over the frame (captioned "Tolvika" as the
# frame is).
library_box() {
  local w
  for w in $(visible Tolvika); do
    [ "$w" != "$frame" ] && return 0
  done
  return 1
}
# Waits for the window captioned $1 to go.
gone() {
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^$1\$'" || fail "$2 left the window \"$1\" open"
}

check_points() {
  local original n dialog
  open_fresh_set pointset

  # A line sublayer made active (its insertion left with Escape).
  activate_line_sublayer
  mouse_to 1000 20
  settled points-before

  # A point.
  key alt+w e u
  sleep 0.3
  click_at 400 300
  key Escape
  mouse_to 1000 20
  settled points-point
  n=$(differ points-before points-point $(around 400 300 4))
  [ "$n" -ge 3 ] || fail "\"Punkt\" put no point on the map ($n pixels)"
  n=$(differ points-before points-point 0 0 1000 280)
  [ "$n" -eq 0 ] || fail "\"Punkt\" changed the map away from the point ($n pixels)"

  # An embankment from the generator tool.
  key alt+w e g
  sleep 0.3
  mouse_to 600 300
  # The example set has no generator file: the generator library says so
  # once (a box over the frame, confirmed with Enter) and offers its
  # built-in generators.
  timeout 5 xdotool mousemove --window "$map" 600 300 click 3
  if wait_for 50 library_box; then
    key Return
    sleep 0.3
  fi
  wait_for 100 visible Generator || fail "a right click with \"Generator\" opened no window \"Generator\""
  dialog=$(visible Generator | head -n1)
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the window \"Generator\" cannot be activated"
  sleep 0.3
  check_window_shows "$dialog" generator-window "the generator window \"Generator\""
  timeout 5 xdotool mousemove --window "$dialog" 40 14 click 1
  sleep 0.2
  type_text SKARPA_P
  # "Zamknij" keeps the tool (Escape would take its point back and end it).
  timeout 5 xdotool mousemove --window "$dialog" 152 150 click 1
  gone Generator "\"Zamknij\""
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  click_at 300 450
  click_at 500 450
  click_at 490 520
  click_at 310 520
  key Escape
  mouse_to 1000 20
  settled points-generated
  n=$(differ points-point points-generated 290 440 220 90)
  [ "$n" -ge 30 ] || fail "\"Generator\" drew no embankment ($n pixels)"

  # The base-line window from the point tool's snapping window.
  key alt+w e u
  sleep 0.3
  mouse_to 600 200
  right_click_window Zatrzask 600 200
  key Tab Tab Tab space
  wait_for 100 visible "Linia bazowa" || fail "the button \"Linia bazowa\" of \"Zatrzask\" opened no base-line window"
  local base
  base=$(visible "Linia bazowa" | head -n1)
  timeout 10 xdotool windowactivate --sync "$base" || fail "the base-line window cannot be activated"
  sleep 0.3
  check_window_shows "$base" base-line "the base-line window \"Linia bazowa\""
  key Escape
  gone "Linia bazowa" Escape
  timeout 10 xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.3
  key Escape
  gone Zatrzask Escape
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key Escape

  # Closed without saving: the layer files as they were.
  close_unsaved "the points"
}
extra_checks+=(check_points)
