# The raster window's map commands on a fresh example set (the catalogue
# of 120-rasterwnd): by the mouse and the keys, a screenshot region checked
# after each step.
# 1. The two-colour sheet added by its file; "Wejdź do trybu edycji
#    rastra", "Wpasowanie" > "Wpasowanie proste": "Wpasowanie rastra"
#    taken with Enter hides the window; the sheet's four corners clicked on
#    the map; a right click opens the corner window, whose "Wpasuj" (Alt+W)
#    fits the sheet after the question about the frame (Alt+T): the window
#    shows again, the sheet's row marked edited.
# 2. The orthophoto added by its file; "Obcięcie rastra" > "Obcięcie
#    rastra przez wskazanie": two clicks on the map give the rectangle, the
#    window shows again, and "Odśwież zawartość mapy" draws the orthophoto
#    only inside it.
# 3. The sheet's row chosen; "Wpasowanie" > "Wpasowanie precyzyjne": the
#    counts and the frame taken with Enter; the four corners clicked: the
#    view zooms onto the first grid point predicted; a right click asks
#    "Przerwać wpasowanie ?", Alt+T ends the walk: the window shows again.
#    The set closes dropping the changed rasters.
# Sourced by scripts/xcheck.

# Frame points of the map (as in 120-rasterwnd): the sheet's corners, a
# point of the map clear of the window for the right clicks, the corners of
# the rectangle the orthophoto is cut to and a region (x y w h) of the map
# well inside it and one well outside it.
rf_corners=(308 675 308 378 504 378 504 675)
rf_right=(800 500)
rf_cut=(560 250 760 450)
rf_inside=(580 280 110 100)
rf_outside=(520 520 150 120)
rf_map=(460 75 500 600)

# A click on item $2 (from 0) of the floating menu of the window's button
# $1 of the second row: the menu's column lies under the button, its items
# 26 pixels apart from 2 pixels under it.
rf_menu_item() {
  sleep 0.3
  timeout 5 xdotool mousemove $((wx + 2 + 30 * $1 + 87)) $((wy + 32 + 28 + 2 + 26 * $2 + 12)) click 1
  sleep 0.4
}
# The four sheet corners clicked on the map.
rf_pick_corners() {
  local i
  for i in 0 2 4 6; do click_at "${rf_corners[$i]}" "${rf_corners[$((i + 1))]}"; done
}
# A right click at the map point clear of the window.
rf_right_click() {
  timeout 5 xdotool mousemove --window "$map" "${rf_right[@]}" click 3
  sleep 0.4
}
# A box without caption shown since the list $1 of such windows was
# taken (plain_windows) into rf_box.
rf_new_box() {
  rf_box=$(comm -13 <(echo "$1") <(plain_windows) | tail -n1)
  [ -n "$rf_box" ]
}
# The box without caption that $3 asks (the windows without caption before
# it in $2), answered with the keys $1.
rf_answer_box() {
  wait_for 100 rf_new_box "$2" || fail "$3 asked nothing"
  timeout 10 xdotool windowactivate --sync "$rf_box" || true
  sleep 0.3
  key "$1"
}

rf_corner_fit() {
  local n boxes
  open_raster_window
  rw_add_file "$work/rastry/arkusz.tvr"
  rw_second_row
  shot rf-sheet-row
  rw_cut_row rf-sheet-row 1
  rw_click 7 2
  rf_menu_item 7 0
  take_window "Wpasowanie rastra" "after \"Wpasowanie proste\""
  key Return
  window_gone "Wpasowanie rastra" "Enter in the frame window"
  wait_for 50 no_window Rastry || fail "the corner fit left the raster window shown"
  rf_pick_corners
  shot rf-corners-picked
  rf_right_click
  take_window "Wpasowanie rastra" "after a right click with the corners picked"
  check_window_shows "$win" rf-corner-window "the corner window"
  boxes=$(plain_windows)
  key alt+w
  rf_answer_box alt+t "$boxes" "\"Wpasuj\" of the corner window"
  take_raster_window "again after the corner fit"
  shot rf-fitted
  rw_cut_row rf-fitted 1
  n=$(rw_cut_rows_differ rf-sheet-row rf-fitted 1)
  [ "$n" -ge 10 ] || fail "the corner fit did not mark the sheet edited in its row ($n pixels)"
}

rf_cut() {
  local n
  rw_add_file "$work/rastry/orto.tvn"
  rw_refreshed rf-ortho
  take_raster_window "before the cut"
  rw_click 9 2
  rf_menu_item 9 0
  wait_for 50 no_window Rastry || fail "the cut by pointing left the raster window shown"
  click_at "${rf_cut[0]}" "${rf_cut[1]}"
  mouse_to "${rf_cut[2]}" "${rf_cut[3]}"
  click_at "${rf_cut[2]}" "${rf_cut[3]}"
  take_raster_window "again after the cut"
  rw_refreshed rf-cut
  # The orthophoto covers the map's white: inside the rectangle it stays,
  # outside it the white comes back.
  n=$(colour_count rf-ortho "${rf_outside[@]}" FFFFFF)
  [ "$n" -le 3000 ] || fail "the orthophoto was not drawn before the cut ($n white pixels)"
  n=$(colour_count rf-cut "${rf_inside[@]}" FFFFFF)
  [ "$n" -le 2000 ] || fail "the cut took the orthophoto away inside its rectangle ($n white pixels)"
  n=$(colour_count rf-cut "${rf_outside[@]}" FFFFFF)
  [ "$n" -ge 9000 ] || fail "the cut kept the orthophoto outside its rectangle ($n white pixels)"
}

rf_precision_walk() {
  local n boxes
  take_raster_window "before the precision fit"
  timeout 5 xdotool mousemove --window "$rwin" 60 $((rw_grid_top + rw_row_height + 12)) click 1
  sleep 0.3
  rw_click 7 2
  rf_menu_item 7 4
  take_window "Parametry wpasowania precyzyjnego" "after \"Wpasowanie precyzyjne\""
  key Return
  window_gone "Parametry wpasowania precyzyjnego" "Enter in the counts window"
  take_window "Wpasowanie rastra" "after the counts"
  key Return
  window_gone "Wpasowanie rastra" "Enter in the frame window"
  wait_for 50 no_window Rastry || fail "the precision fit left the raster window shown"
  mouse_to 1000 20
  settled rf-walk-start
  rf_pick_corners
  mouse_to 1000 20
  settled rf-walk
  n=$(differ rf-walk-start rf-walk "${rf_map[@]}")
  [ "$n" -ge 20000 ] || fail "the fourth corner did not zoom onto the first grid point ($n pixels changed)"
  boxes=$(plain_windows)
  rf_right_click
  rf_answer_box alt+t "$boxes" "a right click in the precision walk"
  take_raster_window "again after the walk was broken off"
  check_window_shows "$rwin" rf-aborted "the raster window after the walk"
}

check_raster_fits() {
  open_fresh_set rasterfit
  map_origin
  rf_corner_fit
  rf_cut
  rf_precision_walk
  close_raster_window rf
  close_set_changed_rasters "the raster window's map commands"
}
extra_checks+=(check_raster_fits)
