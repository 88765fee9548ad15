# A descriptive raster computed from a terrain description in the raster
# window "Rastry", with its palettes window, on a fresh example set (its
# raster folder "rastry": the terrain description "teren.ofd", a type 1
# grid of heights from 101 to 143 m over north 100 to 228 m, east 300 to
# 428 m of the map, and the palette file "teren.rcd" with the palette
# "Wysokosci": blue below 110 m, green to yellow up to 130 m, red above);
# by the mouse and the keys, a screenshot region checked after each step.
# 1. The window from the main toolbar's "Raster" button, its second row
#    shown; "Twórz nowy raster opisowy" opens "Tworzenie rastra opisowego",
#    which Escape closes although its resolution was made 0. Opened again,
#    it is given the cell of 2 m, the corners of the described area and
#    the terrain file, Enter; its "Modyfikacja opisu" given a title, the
#    palette file and the palette "Wysokosci", Enter: the raster's row, and
#    after "Odśwież zawartość mapy" the heights in the palette's blue and
#    red.
# 2. Ctrl+7 opens the palettes window "Wybór kolorów" showing the three
#    intervals of "Wysokosci": "Nowa paleta..." (Alt+N) asks the name in
#    "Dodawanie nowej palety", the new palette of one interval from black
#    to white is shown; OK (the mouse) writes it into the palette file and
#    makes it the raster's: after the refresh the heights are in greys.
# The window closed with Escape; the set closes answering "Tak" to the
# question about the changed raster; the layer files are unchanged.
# The program works in the set's folder: the files are named relative to
# it.
# Sourced by scripts/xcheck.

# The terrain description's area on the map (frame x y w h; north 100 to
# 228 m, east 300 to 428 m) and its corners (world X north, Y east).
dx_area=(558 488 106 105)
dx_corners=(5601300 5823800 5601428 5823928)
dx_colours() { echo "$(colour_count "$1" "${dx_area[@]}" 0000FF) $(colour_count "$1" "${dx_area[@]}" FF0000)"; }

dx_descriptive() {
  local n blue red
  # A resolution of 0 does not keep the window from closing by Escape.
  rw_click 1 2
  take_window "Tworzenie rastra opisowego" "from \"Twórz nowy raster opisowy\""
  key alt+r ctrl+a
  type_text 0
  key Escape
  window_gone "Tworzenie rastra opisowego" "Escape with a resolution of 0"
  take_raster_window "again after the cancelled descriptive raster"
  rw_click 1 2
  take_raster_dialog "Tworzenie rastra opisowego" "from \"Twórz nowy raster opisowy\"" dx-dialog
  key alt+w ctrl+a
  type_text 2
  key alt+1 ctrl+a
  type_text "${dx_corners[0]}"
  key alt+y ctrl+a
  type_text "${dx_corners[1]}"
  key alt+x ctrl+a
  type_text "${dx_corners[2]}"
  key alt+2 ctrl+a
  type_text "${dx_corners[3]}"
  # The terrain file's field under "Opis wysokości z pliku:".
  timeout 5 xdotool mousemove --window "$win" 100 215 click 1
  type_text rastry/teren.ofd
  shot dx-filled
  key Return
  take_raster_dialog "Modyfikacja opisu" "after the descriptive raster was computed" dx-description
  key alt+t ctrl+a
  type_text "TEREN-OFD"
  key alt+k ctrl+a
  type_text rastry/teren.rcd
  key alt+d ctrl+a
  type_text "Wysokosci"
  key Return
  window_gone "Modyfikacja opisu" "Enter"
  take_raster_window "again after the descriptive raster"
  shot dx-descriptive
  n=$(rw_title_text dx-descriptive 1)
  [ "$n" -ge 20 ] || fail "the descriptive raster has no row ($n pixels)"
  rw_refreshed dx-heights
  read -r blue red <<<"$(dx_colours dx-heights)"
  [ "$blue" -ge 300 ] && [ "$red" -ge 1000 ] ||
    fail "the descriptive raster is not drawn in the palette's blue and red ($blue blue, $red red pixels)"
  echo "xcheck: the computed heights drawn in $blue blue and $red red pixels"
}

dx_palettes() {
  local n blue red
  take_raster_window "before Ctrl+7"
  key ctrl+7
  take_raster_dialog "Wybór kolorów" "after Ctrl+7 on the descriptive raster" dx-palettes
  # "Wysokosci" of three intervals: three rows in the grid (client 8, 44
  # on, the header first; rows of 24 pixels).
  n=$(map_ink dx-palettes $((wx - ox + 12)) $((wy - oy + 44 + 24 * 3 + 4)) 300 14)
  [ "$n" -ge 50 ] || fail "the palettes window does not show the third interval of \"Wysokosci\" ($n pixels)"
  local palettes=$win
  key alt+n
  take_window "Dodawanie nowej palety" "after \"Nowa paleta...\""
  type_text "Szara"
  key Return
  window_gone "Dodawanie nowej palety" "Enter"
  take_window "Wybór kolorów" "again after the new palette"
  shot dx-new-palette
  n=$(map_ink dx-new-palette $((wx - ox + 12)) $((wy - oy + 44 + 24 * 2 + 4)) 300 14)
  [ "$n" -le 5 ] || fail "the new palette shows more than one interval ($n pixels in its second row)"
  # OK at the window's lower left.
  timeout 5 xdotool mousemove --window "$palettes" 52 298 click 1
  window_gone "Wybór kolorów" "OK"
  tr -d '\r' <"$work/rastry/teren.rcd" | has -x '\[Szara\]' || fail "OK did not write the new palette: $(cat "$work/rastry/teren.rcd")"
  tr -d '\r' <"$work/rastry/teren.rcd" | has -x 'Paleta0=,,000000,FFFFFF,1' ||
    fail "the new palette's interval is not the default one: $(cat "$work/rastry/teren.rcd")"
  take_raster_window "again after the palettes window"
  rw_refreshed dx-grey
  read -r blue red <<<"$(dx_colours dx-grey)"
  [ "$blue" -le 20 ] && [ "$red" -le 20 ] ||
    fail "the descriptive raster keeps the colours of \"Wysokosci\" after \"Szara\" was chosen ($blue blue, $red red pixels)"
  n=$(differ dx-heights dx-grey "${dx_area[@]}")
  [ "$n" -ge 3000 ] || fail "the descriptive raster is not drawn in the new palette ($n pixels changed)"
}

check_raster_descriptive() {
  open_fresh_set rasterdescr
  map_origin
  [ -f "$work/rastry/teren.ofd" ] || fail "the example set has no terrain description rastry/teren.ofd"
  open_raster_window
  rw_second_row
  dx_descriptive
  dx_palettes
  take_raster_window "at the end"
  take_raster_window "at the end"
  close_raster_window dx
  close_set_changed_rasters "the descriptive raster"
}
extra_checks+=(check_raster_descriptive)
