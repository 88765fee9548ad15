# Rasters made from a graphic file in the raster window "Rastry": an old
# raster saved into the catalogue, turned and exported, and a new tiled
# raster, on a fresh example set
# (its raster folder "rastry": the catalogue "rastry.cnf" of three rasters
# and the scan "skan.png" of the upper-right quarter of the map with its
# control file "skan.dan"); by the mouse and the keys, a screenshot region
# checked after each step.
# 1. The window from the main toolbar's "Raster" button; "Wejdź do trybu
#    edycji rastra" shows the second row. "Twórz nowy raster" opens
#    "Konwersja do formatu rastra": the scan's name typed, "Wpasowanie na
#    podstawie pliku" (Alt+N) and "w starym formacie (TVR)" (Alt+S), Enter.
#    The import asks the degree in "Generalizacja" (Enter) and shows the
#    scan's description in "Modyfikacja opisu" (Enter): the new raster's
#    row, and after "Odśwież zawartość mapy" the scan in its quarter. Each
#    window lies above the raster window.
# 2. "Zapisz raster na dysku" asks the name in "Podaj nazwę pliku rastra":
#    the raster written to "rastry/skan.tvr", its row no longer edited, and
#    one line for it appended to "rastry.cnf", the others kept.
# 3. "Obroty rastra" opens the rotation panel below the button: "Obrót o
#    180 stopni" (the mouse) turns the scan on the map (after the refresh)
#    and marks its row edited.
# 4. "Zapisz raster w postaci pliku graficznego" asks the name in "Podaj
#    nazwę pliku do którego eksportować raster": a file typed, Enter, and
#    "Tak" to the question about the control file write the picture (its
#    name upper-cased, the extension of the dialog's format) and its
#    control file.
# 5. "Twórz nowy raster" again with the scan and the new format (TVN),
#    without the control file; its "Generalizacja" and "Modyfikacja opisu"
#    taken with Enter (a title typed in the description): its row,
#    the second (the grid lists the rasters by name). Chosen by the mouse,
#    Ctrl+9 ("Pokaż wybrany raster") shows it over the whole view (it lies
#    where the default description puts it, away from the map).
# The window closed with Escape; the set closes answering "Tak" to the
# question about the changed rasters; the layer files are unchanged. The
# program works in the set's folder: the scan is named relative to it.
# Sourced by scripts/xcheck.

# The upper-right quarter of the map (frame x y w h), where the scan lies.
cv_quarter=(510 76 194 298)

cv_import() {
  local n
  rw_second_row
  shot cv-before
  rw_click 0 2
  take_raster_dialog "Konwersja do formatu rastra" "from \"Twórz nowy raster\"" cv-dialog
  type_text rastry/skan.png
  key alt+n alt+s
  shot cv-old-kind
  # "Rodzaj rastra" and the two colour boxes below it (client 8, 136 on).
  n=$(window_differ cv-dialog cv-old-kind 8 100 404 110)
  [ "$n" -ge 30 ] || fail "Alt+S did not choose the old format ($n pixels)"
  key Return
  window_gone "Konwersja do formatu rastra" "Enter"
  take_raster_dialog Generalizacja "after the conversion window" cv-generalization
  key Return
  window_gone Generalizacja "Enter"
  take_raster_dialog "Modyfikacja opisu" "after the generalization" cv-description
  key Return
  window_gone "Modyfikacja opisu" "Enter"
  take_raster_window "again after the import"
  mouse_to 1000 20
  settled cv-imported
  n=$(rw_title_text cv-imported 1)
  [ "$n" -ge 20 ] || fail "the imported raster has no row in the grid ($n pixels)"
  n=$(differ cv-before cv-imported "${cv_quarter[@]}")
  [ "$n" -le 200 ] || fail "the imported raster was drawn before \"Odśwież zawartość mapy\" ($n pixels)"
  rw_refreshed cv-drawn
  n=$(differ cv-imported cv-drawn "${cv_quarter[@]}")
  [ "$n" -ge 1000 ] || fail "the imported scan is not drawn in the upper-right quarter ($n pixels changed)"
}

cv_save() {
  local n lines
  lines=$(grep -c . "$work/rastry/rastry.cnf")
  take_raster_window "before saving"
  rw_click 2 2
  take_raster_dialog "Podaj nazwę pliku rastra" "from \"Zapisz raster na dysku\"" cv-save-dialog
  key ctrl+a
  type_text "$work/rastry/skan.tvr"
  key Return
  window_gone "Podaj nazwę pliku rastra" "Enter"
  wait_for 100 test -s "$work/rastry/skan.tvr" || fail "saving wrote no rastry/skan.tvr"
  take_raster_window "again after saving"
  shot cv-saved
  n=$(rw_row_differ cv-drawn cv-saved 1)
  [ "$n" -ge 20 ] || fail "the saved raster's row still says it is edited ($n pixels)"
  wait_for 50 sh -c "[ \$(grep -c . '$work/rastry/rastry.cnf') -gt $lines ]" ||
    fail "saving appended no line to rastry.cnf: $(cat "$work/rastry/rastry.cnf")"
  [ "$(grep -c . "$work/rastry/rastry.cnf")" -eq $((lines + 1)) ] || fail "saving changed rastry.cnf beyond one line"
  tail -n1 "$work/rastry/rastry.cnf" | tr -d '\r' | grep -q 'RASTRY/SKAN\.TVR$' ||
    fail "the appended line names another file: $(tail -n1 "$work/rastry/rastry.cnf")"
  cmp -s <(head -n "$lines" "$work/rastry/rastry.cnf") <(head -n "$lines" "$scratch/pristine-set/rastry/rastry.cnf") ||
    fail "saving changed the catalogue's other lines"
}

cv_rotate() {
  local n
  shot cv-before-turn
  rw_click 5 2
  sleep 0.7
  shot cv-turn-menu
  # The panel below "Obroty rastra" (client x 152, y 60): four rows.
  n=$(window_differ cv-before-turn cv-turn-menu 154 64 120 100)
  [ "$n" -ge 300 ] || fail "\"Obroty rastra\" showed no rotation panel below the button ($n pixels)"
  # "Obrót o 180 stopni", the second row.
  timeout 5 xdotool mousemove --window "$rwin" 200 100 click 1
  sleep 1
  take_raster_window "after the turn"
  shot cv-turned-row
  n=$(rw_row_differ cv-saved cv-turned-row 1)
  [ "$n" -ge 20 ] || fail "the turned raster's row does not say it is edited ($n pixels)"
  rw_refreshed cv-turned
  n=$(differ cv-drawn cv-turned "${cv_quarter[@]}")
  [ "$n" -ge 500 ] || fail "the scan turned by 180 degrees looks as before ($n pixels changed)"
}

cv_export() {
  local boxes
  mkdir -p "$work/eksport"
  take_raster_window "before the export"
  rw_click 6 2
  take_raster_dialog "Podaj nazwę pliku do którego eksportować raster" \
    "from \"Zapisz raster w postaci pliku graficznego\"" cv-export-dialog
  key ctrl+a
  type_text "$work/eksport/skan.png"
  boxes=$(plain_windows)
  key Return
  window_gone "Podaj nazwę pliku do którego eksportować raster" "Enter"
  wait_for 100 find_plain_box "$boxes" || fail "the export did not ask about the control file"
  timeout 10 xdotool windowactivate --sync "$plain_box" || true
  sleep 0.3
  key alt+t
  # The file's name upper-cased, its extension that of the dialog's first
  # format; the control file beside it.
  cv_picture() { find "$work/eksport" -maxdepth 1 -type f -name 'SKAN.*' ! -iname SKAN.DAN -size +0 | head -n1 | grep .; }
  cv_control() { find "$work/eksport" -maxdepth 1 -type f -iname SKAN.DAN -size +0 | head -n1 | grep .; }
  wait_for 100 cv_picture || fail "the export wrote no picture in $work/eksport: $(ls "$work/eksport")"
  wait_for 100 cv_control || fail "the export wrote no control file: $(ls "$work/eksport")"
  file "$(cv_picture)" | has -i image || fail "the exported file is no picture: $(file "$(cv_picture)")"
  echo "xcheck: the raster exported into $(basename "$(cv_picture)") with $(basename "$(cv_control)")"
  take_raster_window "again after the export"
}

cv_tiled() {
  local n
  take_raster_window "before the conversion into the new format"
  shot cv-before-tiled
  rw_click 0 2
  take_window "Konwersja do formatu rastra" "from \"Twórz nowy raster\""
  type_text rastry/skan.png
  key Return
  window_gone "Konwersja do formatu rastra" "Enter"
  take_raster_dialog Generalizacja "after the conversion into the new format" cv-new-generalization
  key Return
  window_gone Generalizacja "Enter"
  take_raster_dialog "Modyfikacja opisu" "after the new raster's generalization" cv-new-description
  # The title (its first field, focused) for the grid.
  key ctrl+a
  type_text "SKAN-TVN"
  key Return
  window_gone "Modyfikacja opisu" "Enter"
  take_raster_window "again after the conversion into the new format"
  shot cv-tiled
  # The grid lists the rasters by name: "SKAN-TVN" chosen in the second
  # row, under the old raster "0012.02".
  n=$(rw_title_text cv-tiled 2)
  [ "$n" -ge 20 ] || fail "the raster converted into the new format has no chosen row ($n pixels)"
  n=$(rw_row_differ cv-before-tiled cv-tiled 2)
  [ "$n" -ge 50 ] || fail "the raster converted into the new format did not come into the second row ($n pixels)"
}

cv_show_tiled() {
  local n
  take_raster_window "before showing the tiled raster"
  timeout 5 xdotool mousemove --window "$rwin" 60 $((rw_grid_top + 2 * rw_row_height + 12)) click 1
  sleep 0.3
  key ctrl+9
  mouse_to 1000 20
  settled cv-shown
  n=$(differ cv-turned cv-shown 460 75 540 600)
  [ "$n" -ge 50000 ] || fail "\"Pokaż wybrany raster\" did not show the converted scan ($n pixels changed)"
}

check_raster_convert() {
  open_fresh_set rasterconvert
  map_origin
  open_raster_window
  cv_import
  cv_save
  cv_rotate
  cv_export
  cv_tiled
  cv_show_tiled
  take_raster_window "at the end"
  close_raster_window cv
  close_set_changed_rasters "the rasters made from a graphic file"
}
extra_checks+=(check_raster_convert)
