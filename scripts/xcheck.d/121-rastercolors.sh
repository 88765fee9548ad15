# The colours, effects and information of the raster window "Rastry", on a
# fresh example set (its raster folder "rastry": the two-colour sheet
# "arkusz.tvr" over the lower-left quarter of the map, the orthophoto
# "orto.tvn" of the whole map); by the mouse and the keys, a screenshot
# region checked after each step.
# 1. The window from the main toolbar's "Raster" button, the sheet added by
#    file (Ctrl+1, "Dodaj raster"). Ctrl+7 ("Zmień kolor rastra") opens the
#    colour dialog "Kolor" of the two-colour raster: a colour typed in its
#    HTML field and Enter paint the row's colour cell; "Odśwież zawartość
#    mapy" draws the sheet in it.
# 2. The orthophoto added by file; Ctrl+7 on the true-colour raster opens
#    the effects panel below the button: "Jasność" (the mouse) hides the
#    window and opens "Ustawienia jasności"; the red bar moved to its end
#    (the others follow), "Podgląd" (Alt+P) shows the orthophoto bright
#    white on the map; Enter keeps it, the window shows again with the row
#    marked edited.
# 3. Ctrl+8 opens "Informacja o rastrze" over the window; Escape closes it.
# The set closes answering "Tak" to the question about the changed
# raster; the layer files are unchanged.
# Sourced by scripts/xcheck.

# The colour given to the sheet; the sheet's quarter and the orthophoto's
# lower-right quarter of the map (frame x y w h).
rc_colour=D03090
rc_sheet=(308 380 195 295)
rc_ortho=(515 380 190 295)

rc_sheet_colour() {
  local n
  rw_add_file "$work/rastry/arkusz.tvr"
  shot rc-sheet-row
  key ctrl+7
  take_raster_dialog Kolor "after Ctrl+7 on the two-colour sheet" rc-colour-dialog
  key alt+h
  key ctrl+a
  type_text "#$rc_colour"
  key Return
  window_gone Kolor "Enter"
  take_raster_window "again after the colour dialog"
  mouse_to 1000 20
  settled rc-coloured
  # The row's colour cell (column 4, 48 pixels wide from client x 312).
  n=$(colour_count rc-coloured $((wx - ox + 314)) $((wy - oy + rw_grid_top + rw_row_height + 3)) 44 $((rw_row_height - 6)) "$rc_colour")
  [ "$n" -ge 300 ] || fail "the sheet's colour cell does not show the new colour ($n pixels)"
  n=$(differ rc-sheet-row rc-coloured "${rc_sheet[@]}")
  [ "$n" -le 200 ] || fail "the sheet was drawn in its new colour before \"Odśwież zawartość mapy\" ($n pixels)"
  rw_refreshed rc-refreshed
  n=$(colour_count rc-refreshed "${rc_sheet[@]}" "$rc_colour")
  [ "$n" -ge 500 ] || fail "\"Odśwież zawartość mapy\" did not draw the sheet in its new colour ($n pixels)"
}

rc_effects() {
  local n before
  take_raster_window "before the orthophoto"
  rw_add_file "$work/rastry/orto.tvn"
  mouse_to 1000 20
  settled rc-ortho
  before=$(colour_count rc-ortho "${rc_ortho[@]}" FFFFFF)
  take_raster_window "with the orthophoto"
  key ctrl+7
  sleep 0.7
  shot rc-menu
  # The panel opens below "Zmień kolor rastra" (client x 182, y 30): its
  # four rows, "Jasność" the first.
  n=$(window_differ rc-ortho rc-menu 184 34 170 100)
  [ "$n" -ge 500 ] || fail "Ctrl+7 on the orthophoto showed no effects panel below the button ($n pixels)"
  timeout 5 xdotool mousemove --window "$rwin" 268 44 click 1
  take_raster_dialog "Ustawienia jasności" "after \"Jasność\" in the effects panel" rc-effects
  no_window Rastry || fail "the raster window stays shown with the effects window"
  # The red bar (client 80, 36, 242 x 32): its thumb in the middle taken
  # by the mouse, End moves it to 255.
  timeout 5 xdotool mousemove --window "$win" 201 52 click 1
  sleep 0.3
  key End
  shot rc-bar
  n=$(window_differ rc-effects rc-bar 80 36 242 100)
  [ "$n" -ge 100 ] || fail "the brightness bars did not move ($n pixels)"
  key alt+p
  for _ in $(seq 20); do
    mouse_to 1000 20
    settled rc-preview
    n=$(colour_count rc-preview "${rc_ortho[@]}" FFFFFF)
    [ "$n" -ge $((before + 20000)) ] && break
    sleep 0.5
  done
  [ "$n" -ge $((before + 20000)) ] || fail "\"Podgląd\" did not show the orthophoto bright ($before white pixels before, $n after)"
  take_window "Ustawienia jasności" "after the preview"
  key Return
  window_gone "Ustawienia jasności" "Enter"
  take_raster_window "again after the effects window"
  shot rc-edited
  n=$(rw_row_differ rc-ortho rc-edited 2)
  [ "$n" -ge 20 ] || fail "the orthophoto's row does not say it was edited ($n pixels)"
  mouse_to 1000 20
  settled rc-kept
  n=$(colour_count rc-kept "${rc_ortho[@]}" FFFFFF)
  [ "$n" -ge $((before + 20000)) ] || fail "the brightness was not kept after Enter ($n white pixels)"
}

rc_information() {
  local n
  take_raster_window "before Ctrl+8"
  key ctrl+8
  take_raster_dialog "Informacja o rastrze" "after Ctrl+8" rc-info
  key Escape
  window_gone "Informacja o rastrze" "Escape"
  take_raster_window "again after the information"
}

check_raster_colors() {
  open_fresh_set rastercolors
  map_origin
  open_raster_window
  rc_sheet_colour
  rc_effects
  rc_information
  close_raster_window rc
  close_set_changed_rasters "the raster colours and effects"
}
extra_checks+=(check_raster_colors)
