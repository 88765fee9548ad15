# The rectangle and polygon markers on a fresh example set: "W&skaż" of
# "&Mapa" > "&Markery" > "&Prostokąt" (Alt+M, M, P, S) and two clicks draw
# the rectangle marker, which shows on the map in its yellow with a white
# halo; "W&skaż" of "&Wielokąt" (Alt+M, M, W, S), four clicks and the right
# button draw the polygon marker in its green; "Wy&gląd" of "&Prostokąt"
# (Alt+M, M, P, G) opens the window "Wygląd markera", which Escape closes
# with the colour kept. When the program ends the profile's settings hold
# both looks' colours under "Markers".
# Sourced by scripts/xcheck.

check_markers() {
  local mark_set="$scratch/markset" original n dialog
  open_fresh_set markset
  mouse_to 1000 20
  settled markers-before
  n=$(colour_count markers-before 100 150 800 450 '#FFFF00')
  [ "$n" -le 20 ] || fail "the map shows the rectangle marker's yellow before it was drawn ($n pixels)"

  # The rectangle: two corners.
  key alt+m m p s
  sleep 0.3
  click_at 250 250
  click_at 450 400
  mouse_to 1000 20
  settled markers-rect
  n=$(colour_count markers-rect 230 230 240 190 '#FFFF00')
  [ "$n" -ge 400 ] || fail "the rectangle marker does not show in yellow on the map ($n pixels)"
  n=$(colour_count markers-rect 270 270 160 110 '#FFFF00')
  [ "$n" -le 20 ] || fail "the rectangle marker is filled, not framed ($n yellow pixels inside)"

  # The polygon: four vertices, then the right button.
  key alt+m m w s
  sleep 0.3
  click_at 560 250
  click_at 820 280
  click_at 760 480
  click_at 600 450
  timeout 5 xdotool mousemove --window "$map" 600 450 click 3
  sleep 0.5
  mouse_to 1000 20
  settled markers-polygon
  n=$(colour_count markers-polygon 540 230 300 270 '#008000')
  [ "$n" -ge 400 ] || fail "the polygon marker does not show in green on the map ($n pixels)"
  n=$(colour_count markers-polygon 230 230 240 190 '#FFFF00')
  [ "$n" -ge 400 ] || fail "drawing the polygon took the rectangle marker away ($n pixels)"

  # The look's window, closed with Escape.
  key alt+m m p g
  wait_for 100 visible "Wygląd markera" || fail "\"Wy&gląd\" opened no window \"Wygląd markera\""
  dialog=$(visible "Wygląd markera" | head -n1)
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the window \"Wygląd markera\" cannot be activated"
  sleep 0.3
  check_window_shows "$dialog" markers-dialog "the window \"Wygląd markera\""
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Wygląd markera\$'" ||
    fail "Escape left the window \"Wygląd markera\" open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled markers-after
  n=$(colour_count markers-after 230 230 240 190 '#FFFF00')
  [ "$n" -ge 400 ] || fail "the rectangle marker lost its colour after Escape ($n pixels)"

  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the markers"
  tr -d '\r' <"$mark_set/tolvika.ini" | grep -F -x "Rect Color=65535" >/dev/null ||
    fail "the profile lacks the rectangle marker's colour"
  tr -d '\r' <"$mark_set/tolvika.ini" | grep -F -x "Polygon color=32768" >/dev/null ||
    fail "the profile lacks the polygon marker's colour"
  work="$scratch/work"
}
extra_checks+=(check_markers)
