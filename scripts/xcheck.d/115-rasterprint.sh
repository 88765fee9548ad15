# The rasters under the map on paper, on a fresh example set (its raster
# folder "rastry" holds a two-colour sheet over the lower-left quarter of
# the map, an orthophoto of the whole map, in green, brown and grey-blue
# fields, and a descriptive raster of terrain heights in the upper right,
# away from the printed area, listed in that order in "rastry.cnf"):
#
# 1. "W&skazany obszar" of "&Mapa" > "&Wyrysy" (Alt+M, W, S), an area on
#    the sheet (and the orthophoto) pointed with two clicks, the scale 1000 in
#    "Drukuj" and Enter show the printout in "Podgląd", whose Enter prints
#    it, no frame, into the PDF file named in "Zapisz wydruk jako" (the
#    program sees no print server): preview and page hold the map's lines,
#    none of the orthophoto's colours and no picture.
# 2. The catalogue's rasters loaded in the view's window through the layer
#    panel (F4, Home, "*", "Rastry" typed, "Odczytaj według pierwotnego"),
#    the same area printed again (the printer keeps the file): preview and
#    page show the orthophoto's colours under the lines, and the file holds
#    the orthophoto in parts of 600 device pixels and the sheet's ink as a
#    masked picture (drawn first, so under the orthophoto, as on screen).
#    The set closes without a question and the program ends with 0.
# Sourced by scripts/xcheck.

# How many pixels of the image $1 (an ImageMagick file name, a region in
# brackets allowed) are in the orthophoto's colours: the soft greens and
# browns of the example set builder's fields, each channel within its
# range and green above blue.
rp_ortho_count() {
  timeout 30 convert "$1" +repage -alpha off -depth 8 txt:- 2>/dev/null | awk -F'[(),]' '
    NR > 1 { r = $3 + 0; g = $4 + 0; b = $5 + 0
      if (r >= 135 && r <= 210 && g >= 155 && g <= 205 && b >= 105 && b <= 185 && g - b >= 12) n++ }
    END { print n + 0 }'
}
# The same over the pages of the printout $scratch/rp-$1-N.png.
rp_ortho_pixels() {
  local page total=0 n
  for page in "$scratch"/rp-"$1"-[0-9]*.png; do
    [ -e "$page" ] || continue
    n=$(rp_ortho_count "$page")
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
# The area pointed at frame points (420, 380) and (480, 470), inside the
# map and a tenth of a page at 1:1000, printed with the scale 1000 and no
# frame: Enter in "Drukuj" shows the printout in "Podgląd" (its printout
# area, below the tool bar, once it stays: its pixels in the orthophoto's
# colours in $rp_shown), whose Enter prints into the PDF file
# $scratch/rp.pdf; its pages drawn into $scratch/rp-$1-N.png.
rp_print_area() {
  local pdf="$scratch/rp.pdf" pages drawn
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  rm -f "$pdf"
  key alt+m w s
  sleep 0.5
  click_at 420 380
  click_at 480 470
  take_window Drukuj "after the area over the rasters was pointed ($1)"
  key alt+s ctrl+a
  type_text 1000
  key Return
  take_window "Podgląd" "after OK in \"Drukuj\" ($1)"
  settle_region "rp-$1-preview" "440x424+$wx+$((wy + 31))" 20 "the preview \"Podgląd\" ($1)"
  rp_shown=$(rp_ortho_count "$scratch/rp-$1-preview.png[440x424+$wx+$((wy + 31))]")
  preview_to_pdf "$pdf" " of the area over the rasters ($1)"
  rm -f "$scratch"/rp-"$1"-[0-9]*.png
  timeout 60 pdftoppm -r 30 -png "$pdf" "$scratch/rp-$1" || fail "the printout over the rasters ($1) cannot be drawn"
  drawn=("$scratch"/rp-"$1"-[0-9]*.png)
  [ "${#drawn[@]}" -eq "$pages" ] || fail "pdftoppm drew ${#drawn[@]} pages of $pages ($1)"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$pdf" "$XCHECK_KEEP/rp-$1.pdf"; } || true
  # The pictures the file holds as "PARTS MASKS": the colour pictures at
  # most 601 pixels each way (the tiled raster's 600-pixel parts, widened
  # by one toward the next) and the stencil masks (the two-colour sheet's
  # ink over what lies under it).
  rp_images=$(timeout 20 pdfimages -list "$pdf" 2>/dev/null | awk 'NR > 2 {
      if ($3 == "mask") m++; else if ($3 == "image" && $4 <= 601 && $5 <= 601) c++ }
    END { print c + 0, m + 0 }')
}

check_raster_print() {
  local without with shown n masks
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set rasterprintset
  unset CUPS_SERVER
  map_origin

  # 1. The map alone on paper.
  rp_print_area bez
  shown=$rp_shown
  [ "$shown" -le 3000 ] || fail "the preview without rasters already shows $shown pixels of the orthophoto's colours"
  without=$(rp_ortho_pixels bez)
  [ "$without" -le 1000 ] || fail "the print without rasters already shows $without pixels of the orthophoto's colours"
  [ "$rp_images" = "0 0" ] || fail "the print without rasters holds pictures (parts and masks: $rp_images)"

  # 2. The rasters loaded, the same area again.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  load_window_rasters
  rp_print_area z
  n=$rp_shown
  [ "$n" -ge 5000 ] || fail "the preview \"Podgląd\" does not show the rasters ($n pixels in the orthophoto's colours, $shown without)"
  with=$(rp_ortho_pixels z)
  # An A4 page at 30 dots an inch is 248 x 351 pixels; the area takes a
  # tenth of it, and the orthophoto's green and brown fields (not its
  # grey-blue ones) about half of the area.
  [ "$with" -ge 2000 ] ||
    fail "the rasters do not show on the printed page ($with pixels in the orthophoto's colours, $without without the rasters)"
  # The orthophoto went in parts, the sheet under it with its mask.
  read -r n masks <<<"$rp_images"
  [ "$n" -ge 2 ] || fail "the orthophoto was not printed in parts of 600 pixels ($n parts)"
  [ "$masks" -ge 1 ] || fail "the two-colour sheet was not printed (no masked picture in the file)"

  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key alt+b z
  sleep 1
  visible "Potwierdź" >/dev/null && fail "closing the set after printing its rasters asked a question"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after printing the rasters"
  work="$scratch/work"
}
extra_checks+=(check_raster_print)
