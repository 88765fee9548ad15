# A 256-colour raster made in the raster window "Rastry" and its colours,
# on a fresh example set: an 8-bit palette BMP of five colours in bands
# (written here, 320 x 240 pixels, its palette in another order than the
# bands' sizes) converted into the new format; by the mouse and the keys,
# a screenshot region checked after each step.
# 1. The window from the main toolbar's "Raster" button; "Wejdź do trybu
#    edycji rastra" shows the second row. "Twórz nowy raster" opens
#    "Konwersja do formatu rastra": the picture's name typed, Enter. The
#    import of a 256-colour picture asks in "Generalizacja" the way of
#    generalizing: "losowa" (Alt+L) disables the track bar and "Preferuj
#    ciemne kolory", "kwantowana" (Alt+W) enables them again (the track
#    bar as it was), Alt+C checks the preference again; Enter. Then
#    "Modyfikacja opisu" (a title typed, Enter): the new raster's row.
# 2. Chosen by the mouse, Ctrl+9 ("Pokaż wybrany raster") shows the bands
#    over the view. Ctrl+7 on the 256-colour raster opens "Wybór kolorów":
#    its rows are the palette's colours sorted by their pixel counts (the
#    swatch of the column "Kolor" of each). "Zmień kolor..." (Alt+K) on
#    the first row opens the colour dialog "Kolor": a colour typed in its
#    HTML field and Enter paint the row's "Nowy" cell; Down and "Zmień
#    przeźroczystość" (Alt+P) mark the second row transparent; the map is
#    as it was until "Zastosuj" (Alt+Z), which draws the first band in the
#    new colour and the second band no more. Enter closes the window.
# The set closes answering "Tak" to the question about the changed
# rasters; the layer files are unchanged. Each window lies above the
# raster window.
# Sourced by scripts/xcheck.

# The bands from the top (colour, rows, palette index): the palette holds
# the colours in the order E C A D B, the counts sort them A B C D E.
r2_bands=(F9A825:40:1 2E7D32:100:2 6D4C41:15:0 1565C0:60:4 8E24AA:25:3)
r2_sorted=(2E7D32 1565C0 F9A825 8E24AA 6D4C41)
r2_palette=(6D4C41 F9A825 2E7D32 8E24AA 1565C0)
# The first band's new colour.
r2_colour=D03090
# The map where the raster shows over the view once the colours window is
# moved down (frame x y w h): right of the raster window and above the
# colours window (the first bands), below the raster window and left of
# the colours window (the lower bands).
r2_map=(460 75 540 180)
r2_left=(75 350 220 330)

# The bands as an 8-bit BMP with a palette of five colours, bottom-up rows.
r2_write_picture() {
  python3 - "$1" "${r2_bands[@]}" "${r2_palette[@]}" <<'EOF' || fail "the 256-colour picture was not written"
import struct, sys
path, args = sys.argv[1], sys.argv[2:]
bands = [a.split(":") for a in args[:5]]
palette = args[5:]
width = 320
rows = []
for colour, count, index in bands:
    rows += [bytes([int(index)]) * width] * int(count)
height = len(rows)
pal = b"".join(bytes([int(c[4:6], 16), int(c[2:4], 16), int(c[0:2], 16), 0]) for c in palette)
pixels = b"".join(reversed(rows))
offset = 14 + 40 + len(pal)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, len(palette), len(palette))
with open(path, "wb") as f:
    f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + pal + pixels)
EOF
}

r2_import() {
  local n
  r2_write_picture "$work/rastry/pasy.bmp"
  rw_second_row
  shot r2-before
  rw_click 0 2
  take_raster_dialog "Konwersja do formatu rastra" "from \"Twórz nowy raster\"" r2-dialog
  type_text rastry/pasy.bmp
  key Return
  window_gone "Konwersja do formatu rastra" "Enter"
  take_raster_dialog Generalizacja "after the conversion of the 256-colour picture" r2-generalization
  # The way of generalizing below the track bar (client 8, 100, 180 x 66),
  # the preference beside it (200, 114).
  key alt+l
  sleep 0.3
  shot r2-random
  n=$(window_differ r2-generalization r2-random 8 28 384 32)
  [ "$n" -ge 100 ] || fail "\"losowa\" (Alt+L) did not disable the track bar ($n pixels)"
  n=$(window_differ r2-generalization r2-random 200 112 192 24)
  [ "$n" -ge 30 ] || fail "\"losowa\" (Alt+L) did not disable \"Preferuj ciemne kolory\" ($n pixels)"
  n=$(window_differ r2-generalization r2-random 8 100 180 66)
  [ "$n" -ge 20 ] || fail "Alt+L did not choose \"losowa\" ($n pixels)"
  key alt+w
  sleep 0.3
  shot r2-quantized
  # The groove and the thumb (the ticks under them show the focus).
  n=$(window_differ r2-generalization r2-quantized 8 28 384 22)
  [ "$n" -le 10 ] || fail "\"kwantowana\" (Alt+W) did not enable the track bar again ($n pixels differ from the first look)"
  key alt+c
  sleep 0.3
  shot r2-dark
  n=$(window_differ r2-generalization r2-dark 200 112 192 24)
  [ "$n" -le 10 ] || fail "Alt+C did not check \"Preferuj ciemne kolory\" again ($n pixels differ from the first look)"
  key Return
  window_gone Generalizacja "Enter"
  take_raster_dialog "Modyfikacja opisu" "after the generalization" r2-description
  key ctrl+a
  type_text "PASY-256"
  key Return
  window_gone "Modyfikacja opisu" "Enter"
  take_raster_window "again after the import"
  shot r2-imported
  n=$(rw_title_text r2-imported 1)
  [ "$n" -ge 20 ] || fail "the 256-colour raster has no chosen row ($n pixels)"
  n=$(rw_row_differ r2-before r2-imported 1)
  [ "$n" -ge 50 ] || fail "the 256-colour raster did not come into the first row ($n pixels)"
}

r2_show() {
  local n
  timeout 5 xdotool mousemove --window "$rwin" 60 $((rw_grid_top + rw_row_height + 12)) click 1
  sleep 0.3
  key ctrl+9
  mouse_to 1000 20
  settled r2-shown
  n=$(colour_count r2-shown "${r2_map[@]}" "${r2_sorted[0]}")
  [ "$n" -ge 5000 ] || fail "\"Pokaż wybrany raster\" did not show the bands ($n pixels of the first band)"
}

# Pixels of the colour $3 in the column $2 (x w in the window's client
# area) of the colours window's data row $4 on the screenshot $1.
r2_cell_count() {
  local col=($2)
  colour_count "$1" $((wx - ox + col[0])) $((wy - oy + r2_grid_top + r2_row_height * $4 + 4)) "${col[1]}" \
    $((r2_row_height - 8)) "$3"
}
# The grid of "Wybór kolorów" at client 8, 8 (a pixel of border), rows of
# 20 pixels; its columns "Kolor" and "Nowy".
r2_grid_top=9
r2_row_height=20
r2_kolor="70 50"
r2_nowy="134 50"

r2_colours() {
  local n i before_new before_second
  take_raster_window "before Ctrl+7"
  key ctrl+7
  take_raster_dialog "Wybór kolorów" "after Ctrl+7 on the 256-colour raster" r2-colours-first
  # Moved down, clear of the map's upper part where the bands show.
  timeout 10 xdotool windowmove --sync "$win" 300 340 || true
  take_window "Wybór kolorów" "moved down"
  mouse_to 1000 20
  settled r2-colours
  for i in 0 1 2 3 4; do
    n=$(r2_cell_count r2-colours "$r2_kolor" "${r2_sorted[i]}" $((i + 1)))
    [ "$n" -ge 200 ] || fail "row $((i + 1)) of \"Wybór kolorów\" is not the colour ${r2_sorted[i]} (by the pixel counts; $n pixels)"
  done
  before_new=$(colour_count r2-colours "${r2_map[@]}" "$r2_colour")
  before_second=$(colour_count r2-colours "${r2_left[@]}" "${r2_sorted[1]}")
  [ "$before_second" -ge 2000 ] || fail "the second band does not show over the map ($before_second pixels)"
  key alt+k
  take_window Kolor "after \"Zmień kolor...\""
  key alt+h
  key ctrl+a
  type_text "#$r2_colour"
  key Return
  window_gone Kolor "Enter"
  take_window "Wybór kolorów" "again after the colour dialog"
  key Down
  key alt+p
  mouse_to 1000 20
  settled r2-changed
  n=$(r2_cell_count r2-changed "$r2_nowy" "$r2_colour" 1)
  [ "$n" -ge 200 ] || fail "the first row's \"Nowy\" cell does not show the new colour ($n pixels)"
  n=$(window_differ r2-colours r2-changed 366 $((r2_grid_top + 2 * r2_row_height + 2)) 60 $((r2_row_height - 4)))
  [ "$n" -ge 10 ] || fail "\"Zmień przeźroczystość\" (Alt+P) did not mark the second row transparent ($n pixels)"
  n=$(($(differ r2-colours r2-changed "${r2_map[@]}") + $(differ r2-colours r2-changed "${r2_left[@]}")))
  [ "$n" -le 200 ] || fail "the map changed before \"Zastosuj\" ($n pixels)"
  key alt+z
  mouse_to 1000 20
  settled r2-applied
  n=$(colour_count r2-applied "${r2_map[@]}" "$r2_colour")
  [ "$n" -ge $((before_new + 5000)) ] || fail "\"Zastosuj\" did not draw the first band in its new colour ($before_new pixels before, $n after)"
  n=$(colour_count r2-applied "${r2_left[@]}" "${r2_sorted[1]}")
  [ "$n" -le 100 ] || fail "\"Zastosuj\" still draws the transparent second band ($before_second pixels before, $n after)"
  take_window "Wybór kolorów" "after \"Zastosuj\""
  key Return
  window_gone "Wybór kolorów" "Enter"
  take_raster_window "again after the colours"
  mouse_to 1000 20
  settled r2-kept
  n=$(colour_count r2-kept "${r2_map[@]}" "$r2_colour")
  [ "$n" -ge $((before_new + 5000)) ] || fail "the new colour was not kept after Enter ($n pixels)"
}

check_raster_256() {
  open_fresh_set raster256
  map_origin
  open_raster_window
  r2_import
  r2_show
  r2_colours
  take_raster_window "at the end"
  close_raster_window r2
  close_set_changed_rasters "the 256-colour raster"
}
extra_checks+=(check_raster_256)
