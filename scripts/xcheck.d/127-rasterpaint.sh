# The raster window's points fit and paint editor on a fresh example set
# (the catalogue of 120-rasterwnd): by the mouse and the keys, a
# screenshot region checked after each step.
# 1. The orthophoto added by its file; "Wejdź do trybu edycji rastra",
#    "Wpasowanie" > "Wpasowanie afiniczne": the points window, empty;
#    "Dodaj punkty przez wskazanie" closes it, two clicks on the map each
#    give "Dodawanie punktów", taken with Enter; Escape ends the adding
#    and the points window opens again by itself with the two points in
#    its list; Escape closes it and the raster window shows again.
# 2. "Rysowanie na rastrze": two clicks on the map give the fragment, and
#    the editor "Rysowanie na rastrze" shows it above the raster window;
#    a line dragged, a filled rectangle and a selection copied, pasted
#    and placed with Enter change the picture where they lie; OK writes the fragment back: the raster window shows again with the
#    orthophoto's row marked edited. The set closes dropping the changed
#    raster.
# Sourced by scripts/xcheck.

# Frame points of the map (as in 120-rasterwnd and 125-rasterfit): the
# two points added to the fit and the corners of the fragment given to
# the editor.
rp_points=(600 300 700 480)
rp_fragment=(560 250 760 450)

# A click on item $2 (from 0) of the floating menu of the window's button
# $1 of the second row (as rf_menu_item of 125-rasterfit).
rp_menu_item() {
  sleep 0.3
  timeout 5 xdotool mousemove $((wx + 2 + 30 * $1 + 87)) $((wy + 32 + 28 + 2 + 26 * $2 + 12)) click 1
  sleep 0.4
}
# A click at the client point ($1, $2) of the window taken last.
rp_click() {
  timeout 5 xdotool mousemove $((wx + $1)) $((wy + $2)) click 1
  sleep 0.4
}
# The screenshot $1 taken until at least $3 pixels of the region (x y w h,
# $4 to $7) of the window taken last differ from the screenshot $2, for
# up to five seconds: the editor paints a figure when the toolkit next
# gets to it, which on a loaded machine may come after a first screenshot.
# The count in rp_changed.
rp_shot_until() {
  local _
  sleep 0.3
  for _ in $(seq 20); do
    shot "$1"
    rp_changed=$(window_differ "$2" "$1" "$4" "$5" "$6" "$7")
    [ "$rp_changed" -ge "$3" ] && return 0
    sleep 0.25
  done
}

rp_points_fit() {
  local n
  open_raster_window
  rw_add_file "$work/rastry/orto.tvn"
  rw_second_row
  shot rp-ortho-row
  rw_click 7 2
  rp_menu_item 7 2
  take_window "Wpasowanie afiniczne" "after \"Wpasowanie afiniczne\""
  check_window_shows "$win" rp-points-empty "the points window"
  # "Dodaj punkty przez wskazanie", the second button of the panel.
  rp_click 56 254
  window_gone "Wpasowanie afiniczne" "\"Dodaj punkty przez wskazanie\""
  for i in 0 2; do
    click_at "${rp_points[$i]}" "${rp_points[$((i + 1))]}"
    take_window "Dodawanie punktów" "after a click on the map while adding fit points"
    key Return
    window_gone "Dodawanie punktów" "Enter in the point window"
  done
  timeout 10 xdotool windowactivate --sync "$frame" || true
  sleep 0.2
  key Escape
  take_window "Wpasowanie afiniczne" "again after the adding of points ended"
  check_window_shows "$win" rp-points-two "the points window opened again"
  # Two rows of the list (from client y 8, under its header) hold text.
  n=$(window_differ rp-points-empty rp-points-two 10 30 540 40)
  [ "$n" -ge 100 ] || fail "the points window opened again does not list the two points added ($n pixels)"
  n=$(window_differ rp-points-empty rp-points-two 10 90 540 100)
  [ "$n" -le 20 ] || fail "the points window lists more than the two points added ($n pixels)"
  key Escape
  window_gone "Wpasowanie afiniczne" "Escape in the points window"
  take_raster_window "again after the points fit"
}

rp_paint() {
  local n h
  take_raster_window "before \"Rysowanie na rastrze\""
  shot rp-not-edited
  rw_click 10 2
  wait_for 50 no_window Rastry || fail "\"Rysowanie na rastrze\" left the raster window shown"
  click_at "${rp_fragment[0]}" "${rp_fragment[1]}"
  mouse_to "${rp_fragment[2]}" "${rp_fragment[3]}"
  click_at "${rp_fragment[2]}" "${rp_fragment[3]}"
  take_window "Rysowanie na rastrze" "after the fragment was pointed"
  over_raster_window "$win" "the paint editor"
  check_window_shows "$win" rp-editor "the paint editor"
  # The fragment's picture at the scroll box's corner, under the tool
  # panel: the orthophoto's colours, not the box's grey.
  n=$(colours rp-editor "100x50+$((wx + 6))+$((wy + 72))")
  [ "$n" -ge 4 ] || fail "the paint editor does not show the fragment of the orthophoto ($n colours)"
  h=$(timeout 5 xwininfo -id "$win" | sed -n 's/^ *Height: *//p')
  # A line ("Linia", the first tool) dragged along a row of the picture
  # (from client y 64, under the tool panel).
  rp_click 59 16
  drag_through $((wx + 20)) $((wy + 100)) $((wx + 60)) $((wy + 100)) $((wx + 120)) $((wy + 100))
  timeout 5 xdotool mousemove $((wx + 600)) $((wy + 300))
  rp_shot_until rp-line rp-editor 50 10 90 120 20
  n=$rp_changed
  [ "$n" -ge 50 ] || fail "the line tool drew nothing on the picture ($n pixels changed)"
  n=$(window_differ rp-editor rp-line 10 130 140 50)
  [ "$n" -le 20 ] || fail "the line tool changed the picture away from the line ($n pixels)"
  # "Wypełnienie" and a rectangle ("Prostokąt", the second tool) under
  # the line: filled inside.
  rp_click 374 45
  rp_click 173 16
  drag_through $((wx + 30)) $((wy + 130)) $((wx + 60)) $((wy + 150)) $((wx + 110)) $((wy + 180))
  timeout 5 xdotool mousemove $((wx + 600)) $((wy + 300))
  rp_shot_until rp-rect rp-line 800 45 140 50 30
  n=$rp_changed
  [ "$n" -ge 800 ] || fail "the filled rectangle is not filled on the picture ($n pixels changed inside it)"
  # A selection ("Zaznacz", the sixth tool) over the line and the
  # rectangle's top, "Kopiuj", "Wklej" and Enter: the copy lands at the
  # picture's corner.
  rp_click 629 16
  drag_through $((wx + 20)) $((wy + 80)) $((wx + 60)) $((wy + 110)) $((wx + 100)) $((wy + 140))
  rp_click 39 45
  rp_click 113 45
  key Return
  timeout 5 xdotool mousemove $((wx + 600)) $((wy + 300))
  rp_shot_until rp-paste rp-rect 300 2 66 70 50
  n=$rp_changed
  [ "$n" -ge 300 ] || fail "the copy pasted with Enter is not on the picture ($n pixels changed)"
  n=$(window_differ rp-rect rp-paste 125 66 35 20)
  [ "$n" -le 20 ] || fail "the paste changed the picture right of its place ($n pixels)"
  # "OK" at the bottom.
  rp_click 58 $((h - 19))
  window_gone "Rysowanie na rastrze" "OK in the paint editor"
  take_raster_window "again after the paint editor"
  shot rp-edited
  n=$(rw_row_differ rp-not-edited rp-edited 1)
  [ "$n" -ge 10 ] || fail "the paint editor did not mark the orthophoto edited in its row ($n pixels)"
}

check_raster_paint() {
  open_fresh_set rasterpaint
  map_origin
  rp_points_fit
  rp_paint
  close_raster_window rp
  close_set_changed_rasters "the raster window's paint editor"
}
extra_checks+=(check_raster_paint)
