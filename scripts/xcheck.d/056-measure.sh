# Measuring on a fresh example set, from the keyboard (the mouse where a
# line is drawn or a point is pointed): the activity menu's first item makes
# a line sublayer active and "&Linia" draws a line; "Pom&iary" > "&Długość"
# (Alt+I, D) and a click on the line show the window "Pomiar długości",
# which Escape closes; "&Odległość" (Alt+I, O) and two clicks show it again
# with the segment drawn on the map, Escape closes it and the segment goes;
# four lines drawn with "&Linia" make a closed square, and "&Powierzchnia"
# (Alt+I, P) with a click inside it shows "Pomiar powierzchni", closed with
# Escape. Closing the set with "Nie" to the save question leaves the layer
# files as they were.
# Sourced by scripts/xcheck.


check_measuring() {
  local original n
  open_fresh_set measureset

  # A line sublayer made active, a line drawn.
  activate_line_sublayer
  draw_line 300 300 500 330
  mouse_to 1000 20
  settled measure-drawn

  # Its length.
  key alt+i d
  sleep 0.3
  click_at 400 315
  escape_window "Pomiar długości" measure-length
  mouse_to 1000 20
  settled measure-length-closed

  # A distance: the segment shows while the window is open and goes with
  # the command.
  key alt+i o
  sleep 0.3
  click_at 300 640
  click_at 600 640
  wait_for 100 visible "Pomiar długości" || fail "two clicks with \"Odległość\" showed no window \"Pomiar długości\""
  shot measure-distance-open
  n=$(differ measure-length-closed measure-distance-open 320 636 260 9)
  [ "$n" -ge 100 ] || fail "the measured segment does not show on the map ($n pixels)"
  escape_window "Pomiar długości" measure-distance
  mouse_to 1000 20
  settled measure-distance-closed
  n=$(differ measure-length-closed measure-distance-closed 320 636 260 9)
  [ "$n" -le 2 ] || fail "the measured segment stayed on the map after the command ended ($n pixels)"

  # A closed square of four lines, its area.
  draw_line 650 250 850 250
  draw_line 850 250 850 450
  draw_line 850 450 650 450
  draw_line 650 450 650 250
  mouse_to 1000 20
  settled measure-square
  key alt+i p
  sleep 0.3
  click_at 750 350
  escape_window "Pomiar powierzchni" measure-area
  # The screenshots kept for a look when XCHECK_KEEP names a folder.
  if [ -n "${XCHECK_KEEP:-}" ] && mkdir -p "$XCHECK_KEEP"; then
    cp "$scratch"/measure-*.png "$XCHECK_KEEP/" 2>/dev/null || true
  fi

  # Closed without saving: the layer files as they were.
  close_unsaved "the measuring"
}
extra_checks+=(check_measuring)
