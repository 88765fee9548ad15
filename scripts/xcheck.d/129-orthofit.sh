# The raster window's orthophoto fit on a fresh example set (the catalogue
# of 120-rasterwnd): by the mouse and the keys, a screenshot region checked
# after each step.
# 1. The orthophoto added by its file; "Wejdź do trybu edycji rastra",
#    "Wpasowanie ortofotograficzne" > "Wpasowanie ortofotograficzne": the
#    points window, empty, above the raster window, with its terrain
#    description "Opis terenu" under the point buttons: the constant height
#    chosen, the contour lines not offered (no triangles generated).
# 2. Alt+L chooses "Opis wysokości z pliku:", Tab and the set's terrain
#    description "rastry/teren.ofd" typed into the file's edit: the edit
#    takes it, the height's edit gives way.
# 3. "Dodaj punkty przez wskazanie" closes the window; a click on the map
#    inside the description's grid gives "Dodawanie punktów" with its
#    height, named with the keys and taken with Enter; Escape ends the
#    adding and the points window opens again by itself with the point in
#    its list and the terrain file still chosen.
# 4. "Ustal wys. punktów wpas." (Alt+U) reads the description: the point's
#    height "0.00" becomes the terrain's there.
# 5. "Anuluj" closes the window without a fit: the raster window shows
#    again with the orthophoto's row not marked edited, and the set closes
#    without a question (no raster was changed).
# Sourced by scripts/xcheck.

# Frame points of the map (as in 120-rasterwnd: 0.84 pixels a metre, the
# map's south-west corner at 305, 678): the point added, north 160 m and
# east 360 m, inside the terrain description's grid (north 100 to 228 m,
# east 300 to 428 m), where the orthophoto lies too.
ro_point=(607 544)
# Regions (x y w h) of the points window's client area: the grid's first
# data row, its second, the first row's height cell ("Wsp. Z"), the
# terrain group, its file row (the radio button, the edit and its button),
# its height row and its contour lines' row; the radio buttons with their
# labels and the text of the file's edit (clear of its focus frame and
# caret).
ro_row1=(10 34 540 20)
ro_row2=(10 58 540 40)
ro_row1_z=(328 34 66 20)
ro_terrain=(8 280 544 108)
ro_file_row=(10 326 540 30)
ro_height_row=(10 296 320 28)
ro_contour_row=(10 356 540 24)
ro_choices=(14 300 150 84)
ro_file_text=(178 335 210 14)

# A click on item $2 (from 0) of the floating menu of the window's button
# $1 of the second row (as rf_menu_item of 125-rasterfit).
ro_menu_item() {
  sleep 0.3
  timeout 5 xdotool mousemove $((wx + 2 + 30 * $1 + 87)) $((wy + 32 + 28 + 2 + 26 * $2 + 12)) click 1
  sleep 0.4
}
# A click at the client point ($1, $2) of the window taken last.
ro_click() {
  timeout 5 xdotool mousemove $((wx + $1)) $((wy + $2)) click 1
  sleep 0.4
}
# Dark pixels (every channel under 0x80: the cores of text written in the
# enabled controls' black, not the grey of disabled ones) of the
# screenshot $1 in the region (x y w h, $2 to $5) of the window taken last.
ro_dark() {
  region_pixels "$1" "${4}x${5}+$((wx + $2))+$((wy + $3))" |
    awk '{ c = $3; if (substr(c, 1, 1) < "8" && substr(c, 3, 1) < "8" && substr(c, 5, 1) < "8") n++ } END { print n + 0 }'
}

# The screenshot $1 taken until at least $3 pixels of the region (x y w h,
# $4 to $7) of the window taken last differ from the screenshot $2, for
# up to five seconds (a loaded machine may paint a change late); the
# count in ro_changed.
ro_shot_until() {
  local _
  for _ in $(seq 20); do
    shot "$1"
    ro_changed=$(window_differ "$2" "$1" "$4" "$5" "$6" "$7")
    [ "$ro_changed" -ge "$3" ] && return 0
    sleep 0.25
  done
}

ro_open() {
  local n
  open_raster_window
  rw_add_file "$work/rastry/orto.tvn"
  rw_second_row
  shot ro-ortho-row
  rw_cut_row ro-ortho-row 1
  # "Wpasowanie ortofotograficzne", the ninth button of the second row,
  # and the first item of its menu.
  rw_click 8 2
  ro_menu_item 8 0
  take_raster_dialog "Wpasowanie ortofotograficzne" "after \"Wpasowanie ortofotograficzne\"" ro-empty
  # The terrain group holds its caption, three choices and their inputs;
  # the contour lines' choice is greyed.
  n=$(colours ro-empty "${ro_terrain[2]}x${ro_terrain[3]}+$((wx + ro_terrain[0]))+$((wy + ro_terrain[1]))")
  [ "$n" -ge 6 ] || fail "the orthophoto fit shows no terrain description ($n colours in its group)"
  n=$(ro_dark ro-empty "${ro_file_row[@]}")
  [ "$n" -ge 100 ] || fail "the orthophoto fit shows no choice of a terrain file ($n dark pixels in its row)"
  n=$(ro_dark ro-empty "${ro_height_row[@]}")
  [ "$n" -ge 100 ] || fail "the orthophoto fit shows no constant height ($n dark pixels in its row)"
  n=$(ro_dark ro-empty "${ro_contour_row[@]}")
  [ "$n" -le 5 ] || fail "the orthophoto fit offers the contour lines without triangles ($n dark pixels in their row)"
}

ro_terrain_file() {
  local n
  key alt+l
  key Tab
  key ctrl+a
  type_text "$work/rastry/teren.ofd"
  ro_shot_until ro-file ro-empty 200 "${ro_file_row[@]}"
  n=$ro_changed
  [ "$n" -ge 200 ] || fail "Alt+L and the file typed did not change the terrain file's row ($n pixels)"
  n=$(window_differ ro-empty ro-file "${ro_height_row[@]}")
  [ "$n" -ge 20 ] || fail "choosing the terrain file left the constant height as it was ($n pixels)"
  n=$(window_differ ro-empty ro-file "${ro_row1[@]}")
  [ "$n" -le 5 ] || fail "choosing the terrain file changed the empty list ($n pixels)"
}

ro_add_point() {
  local n
  # "Dodaj punkty przez wskazanie", the second button of the panel.
  ro_click 56 254
  window_gone "Wpasowanie ortofotograficzne" "\"Dodaj punkty przez wskazanie\""
  click_at "${ro_point[@]}"
  take_window "Dodawanie punktów" "after a click on the map while adding orthophoto fit points"
  check_window_shows "$win" ro-add "the window \"Dodawanie punktów\""
  # The height's edit shows under the coordinates (the orthophoto's points
  # have heights): "Z:" and "0.00".
  n=$(ro_dark ro-add 10 108 200 26)
  [ "$n" -ge 15 ] || fail "the point window of the orthophoto fit shows no height ($n dark pixels in its row)"
  # The description's edit has the focus.
  type_text "P1"
  key Return
  window_gone "Dodawanie punktów" "Enter in the point window"
  timeout 10 xdotool windowactivate --sync "$frame" || true
  sleep 0.2
  key Escape
  take_raster_dialog "Wpasowanie ortofotograficzne" "again after the adding of points ended" ro-one
  n=$(window_differ ro-file ro-one "${ro_row1[@]}")
  [ "$n" -ge 100 ] || fail "the orthophoto fit opened again does not list the point added ($n pixels)"
  n=$(window_differ ro-file ro-one "${ro_row2[@]}")
  [ "$n" -le 20 ] || fail "the orthophoto fit lists more than the point added ($n pixels)"
  # The terrain inputs of the window closed to add points are restored.
  n=$(window_differ ro-file ro-one "${ro_choices[@]}")
  [ "$n" -le 20 ] || fail "the orthophoto fit opened again forgot the terrain choice ($n pixels at its radio buttons)"
  n=$(window_differ ro-file ro-one "${ro_file_text[@]}")
  [ "$n" -le 20 ] || fail "the orthophoto fit opened again forgot the terrain file ($n pixels in its edit)"
}

ro_heights() {
  local n
  key alt+u
  ro_shot_until ro-heights ro-one 20 "${ro_row1_z[@]}"
  n=$ro_changed
  [ "$n" -ge 20 ] || fail "\"Ustal wys. punktów wpas.\" did not change the point's height ($n pixels)"
  n=$(window_differ ro-one ro-heights 10 34 310 20)
  [ "$n" -le 20 ] || fail "\"Ustal wys. punktów wpas.\" changed the point's name or coordinates ($n pixels)"
}

ro_cancel() {
  local n
  # "Anuluj" under the terrain group.
  ro_click 280 411
  window_gone "Wpasowanie ortofotograficzne" "\"Anuluj\" in the orthophoto fit"
  take_raster_window "again after the orthophoto fit"
  shot ro-after
  rw_cut_row ro-after 1
  n=$(rw_cut_rows_differ ro-ortho-row ro-after 1)
  [ "$n" -le 10 ] || fail "the orthophoto fit left with \"Anuluj\" marked the orthophoto edited ($n pixels in its row)"
}

check_ortho_fit() {
  open_fresh_set orthofit
  map_origin
  ro_open
  ro_terrain_file
  ro_add_point
  ro_heights
  ro_cancel
  close_raster_window ro
  close_set_unchanged "the orthophoto fit left with \"Anuluj\""
}
extra_checks+=(check_ortho_fit)
