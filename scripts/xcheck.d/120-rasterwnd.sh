# The raster window "Rastry" of the document's view and its ways of adding
# rasters, on a fresh example set whose raster folder "rastry" holds the
# catalogue "rastry.cnf" of a two-colour sheet (the lower-left quarter of
# the map), an orthophoto (the whole map) and a descriptive terrain (in the
# upper right); by the mouse and the keys, a screenshot region checked
# after each step.
# 1. The main toolbar's "Raster" button opens the window: its grid holds
#    one empty row.
# 2. Ctrl+1 asks for a file in "Dodaj raster": the sheet's file typed and
#    Enter make its row, and the sheet is drawn in the lower-left quarter.
# 3. Ctrl+3 hides the window; two clicks on the map draw an area round the
#    terrain: the catalogue's orthophoto and terrain are loaded (two more
#    rows, the terrain's red on the map) and the window shows again.
# 4. Ctrl+2 hides the window; a click in the lower-left quarter, where the
#    sheet's and the orthophoto's extents overlap, opens "Odnalezione
#    rastry" listing both; Escape loads nothing and the window shows again.
# 5. The orthophoto's row chosen by the mouse, Ctrl+5 makes it invisible:
#    its row says so at once, the map waits for "Odśwież zawartość mapy"
#    (the mouse), which takes the orthophoto away; Ctrl+5 again, and
#    Escape closes the window, whose closing draws the orthophoto again.
# 6. "Raster" again shows the window with the three rows; Escape closes it.
#    The set closes without a question (no raster was changed).
# Sourced by scripts/xcheck.

# Frame points of the map (two-colour sheet: north 0 to 360 m, east 0 to
# 240 m; terrain: north 470 to 598 m, east 300 to 428 m; 0.84 pixels a
# metre, the map's south-west corner at 305, 678): the corners of an area
# round the terrain, a point of the sheet (north 178 m, east 121 m), the
# sheet's quarter (x y w h), the terrain (x y w h) and the map right of the
# window (x y w h).
rw_area=(540 160 690 300)
rw_point=(406 527)
rw_sheet=(308 380 195 295)
rw_terrain=(558 178 102 102)
rw_map=(460 75 245 600)
rw_map_differ() { differ "$1" "$2" "${rw_map[@]}"; }

rw_first_rows() {
  local n
  # 1. One empty row, selected: no text in it.
  open_raster_window
  check_window_shows "$rwin" rw-open "the raster window"
  n=$(rw_title_text rw-open 1)
  [ "$n" -le 3 ] || fail "the raster window's grid without rasters shows text in its row ($n pixels)"

  # 2. The sheet by its file.
  rw_add_file "$work/rastry/arkusz.tvr"
  mouse_to 1000 20
  settled rw-file
  n=$(rw_title_text rw-file 1)
  [ "$n" -ge 20 ] || fail "the sheet added by file has no title in the grid ($n pixels)"
  n=$(differ rw-before rw-file "${rw_sheet[@]}")
  [ "$n" -ge 1000 ] || fail "the sheet added by file is not drawn ($n pixels changed in its quarter)"
}

rw_by_area() {
  local n
  take_raster_window "before Ctrl+3"
  key ctrl+3
  wait_for 50 no_window Rastry || fail "Ctrl+3 left the raster window shown"
  click_at "${rw_area[0]}" "${rw_area[1]}"
  mouse_to "${rw_area[2]}" "${rw_area[3]}"
  click_at "${rw_area[2]}" "${rw_area[3]}"
  take_raster_window "again after the area"
  mouse_to 1000 20
  settled rw-area
  for row in 2 3; do
    n=$(rw_row_differ rw-file rw-area "$row")
    [ "$n" -ge 50 ] || fail "the area loaded no raster into row $row of the grid ($n pixels)"
  done
  n=$(rw_row_differ rw-file rw-area 4)
  [ "$n" -le 5 ] || fail "the area loaded more than the orthophoto and the terrain ($n pixels in row 4)"
  n=$(colour_count rw-area "${rw_terrain[@]}" FF0000)
  [ "$n" -ge 1000 ] || fail "the terrain loaded by the area is not drawn ($n red pixels)"
  n=$(rw_map_differ rw-file rw-area)
  [ "$n" -ge 50000 ] || fail "the orthophoto loaded by the area is not drawn ($n pixels changed)"
}

rw_by_point() {
  local n
  take_raster_window "before Ctrl+2"
  shot rw-before-point
  key ctrl+2
  wait_for 50 no_window Rastry || fail "Ctrl+2 left the raster window shown"
  click_at "${rw_point[@]}"
  take_window "Odnalezione rastry" "after a click where two catalogue rasters lie"
  check_window_shows "$win" rw-found "the choice of the rasters found"
  # Two lines in the list (13 pixels high from client y 28): the first
  # chosen (the selection's colour across it), the second's text on
  # white, nothing under them.
  n=$(map_ink rw-found $((wx - ox + 12)) $((wy - oy + 30)) 260 8)
  [ "$n" -ge 1500 ] || fail "the first raster found is not chosen in \"Odnalezione rastry\" ($n pixels)"
  n=$(map_ink rw-found $((wx - ox + 12)) $((wy - oy + 43)) 260 8)
  [ "$n" -ge 30 ] || fail "\"Odnalezione rastry\" does not list a second raster ($n pixels)"
  n=$(map_ink rw-found $((wx - ox + 12)) $((wy - oy + 56)) 260 8)
  [ "$n" -le 3 ] || fail "\"Odnalezione rastry\" lists more than the sheet and the orthophoto ($n pixels)"
  key Escape
  window_gone "Odnalezione rastry" "Escape"
  take_raster_window "again after the choice was cancelled"
  shot rw-no-choice
  n=$(rw_row_differ rw-before-point rw-no-choice 4)
  [ "$n" -le 5 ] || fail "the cancelled choice loaded a raster ($n pixels in row 4)"
}

rw_visibility() {
  local n
  # The orthophoto's row (the second) by the mouse.
  timeout 5 xdotool mousemove --window "$rwin" 60 $((rw_grid_top + rw_row_height * 2 + 12)) click 1
  sleep 0.3
  shot rw-ortho-row
  key ctrl+5
  sleep 0.5
  shot rw-hidden-row
  n=$(rw_row_differ rw-ortho-row rw-hidden-row 2)
  [ "$n" -ge 20 ] || fail "Ctrl+5 did not change the orthophoto's row ($n pixels)"
  mouse_to 1000 20
  settled rw-not-yet
  n=$(rw_map_differ rw-area rw-not-yet)
  [ "$n" -le 200 ] || fail "the map changed before \"Odśwież zawartość mapy\" ($n pixels)"
  take_raster_window "after Ctrl+5"
  rw_refreshed rw-refreshed
  n=$(rw_map_differ rw-not-yet rw-refreshed)
  [ "$n" -ge 50000 ] || fail "\"Odśwież zawartość mapy\" did not take the hidden orthophoto away ($n pixels changed)"
  n=$(colour_count rw-refreshed "${rw_terrain[@]}" FF0000)
  [ "$n" -ge 1000 ] || fail "the terrain went with the hidden orthophoto ($n red pixels)"
  take_raster_window "after the refresh"
  key ctrl+5
  sleep 0.5
  shot rw-shown-row
  n=$(rw_row_differ rw-ortho-row rw-shown-row 2)
  [ "$n" -le 5 ] || fail "Ctrl+5 again did not make the orthophoto visible in its row ($n pixels)"
  key Escape
  window_gone Rastry "Escape"
  mouse_to 1000 20
  settled rw-closed
  n=$(rw_map_differ rw-area rw-closed)
  [ "$n" -le 500 ] || fail "closing the window did not draw the orthophoto again ($n pixels differ)"
}

check_raster_window() {
  local n
  open_fresh_set rasterwnd
  map_origin
  mouse_to 1000 20
  settled rw-before
  rw_first_rows
  rw_by_area
  rw_by_point
  rw_visibility
  # 6. The window again, with the group's three rasters.
  open_raster_window
  shot rw-again
  n=$(rw_title_text rw-again 1)
  [ "$n" -ge 20 ] || fail "the raster window opened again lost its rasters ($n pixels in row 1)"
  n=$(rw_row_differ rw-open rw-again 3)
  [ "$n" -ge 50 ] || fail "the raster window opened again lost its third raster ($n pixels in row 3)"
  close_raster_window rw
  close_set_unchanged "the raster window"
}
extra_checks+=(check_raster_window)
