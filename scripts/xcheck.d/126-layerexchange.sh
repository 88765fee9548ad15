# The layer exchange of the document window's "&Warstwy" menu on a fresh
# example set, by the keys and the mouse, a screenshot region checked after
# each step.
# 1. "Eksport do formatu tekstowego 2" (Alt+W, K, 2): in "Eksport warstw"
#    the sublayer "1 Gospodarcze" of BUDYNKI chosen in the tree and taken
#    with "Wybierz podwarstwę", Enter; the export dialog "Podaj nazwę
#    pliku gdzie będą eksportowane dane" takes a file of the check's own
#    folder: the file holds the outbuildings' lines.
# 2. "Import z formatu tekstowego 2" (Alt+W, I, 2): in "Import warstw" the
#    sublayer "0 Wodociąg" of UZBROJ (another layer, drawn over the first;
#    every sublayer of the example set holds elements) chosen, the file
#    and a report typed in their edits (the mouse), Enter; "Operaty" asks
#    for the active survey document and is closed with none: the
#    outbuildings show on the map at once in the water main's blue, and no
#    report is left.
# 3. A damaged copy of the file imported the same way (the survey document
#    is not asked again in this opening): "Wykryto błędy. Wyświetlić plik
#    z raportem ?" answered "Tak" opens the report in the text editor,
#    which Escape closes; the map is as after step 2.
# The set closes without a question (the import wrote the layer file
# itself) and the program ends with 0, the layer files changed.
# Sourced by scripts/xcheck.

lx_set=layerexch
lx_files="$scratch/lx-files"
lx_export_dialog="Podaj nazwę pliku gdzie będą eksportowane dane"

# Whether the set's layer files differ from those it was opened with.
lx_layers_changed() { [ "$(layer_sums "$scratch/$lx_set")" != "$original" ]; }

# The import of file $1 with report $2 into the sublayer the keys $3 (in
# the tree, which has the focus) choose; $4 "operaty" when the survey
# document is asked for.
lx_import() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+w i 2
  take_window "Import warstw" "from Alt+W, I, 2"
  check_window_shows "$win" "lx-import-$(basename "$1" .txt)-window" "the import window"
  # "Wybierz podwarstwę" (Alt+W) takes it; the two files by the mouse in
  # their edits.
  # shellcheck disable=SC2086
  key $3 alt+w
  fill_edit_at 389 114 "$1"
  fill_edit_at 389 162 "$2"
  shot "lx-import-$(basename "$1" .txt)"
  n=$(window_differ "lx-import-$(basename "$1" .txt)-window" "lx-import-$(basename "$1" .txt)" 284 96 216 30)
  [ "$n" -ge 30 ] || fail "the import file typed does not show in its edit ($n pixels)"
  key Return
  window_gone "Import warstw" "Enter"
  if [ "${4:-}" = operaty ]; then
    # No survey document is active: the import asks for one in "Operaty";
    # closed with none chosen, the elements are stamped with none.
    take_window Operaty "for the import's survey document"
    key Escape
    window_gone Operaty "Escape"
  fi
}

check_layer_exchange_menu() {
  local n
  mkdir -p "$lx_files"
  open_fresh_set "$lx_set"
  map_origin
  mouse_to 1000 20
  settled lx-before

  # 1. The outbuildings exported in the current form.
  key alt+w k 2
  take_window "Eksport warstw" "from Alt+W, K, 2"
  check_window_shows "$win" lx-export-window "the export window"
  # The tree, all closed, has the focus: Home, Right opens Ewidencja, its
  # first layer BUDYNKI opened, its second sublayer.
  key Home Right Down Right Down Down alt+w
  shot lx-export-chosen
  n=$(window_differ lx-export-window lx-export-chosen 284 28 300 24)
  [ "$n" -ge 30 ] || fail "\"Wybierz podwarstwę\" did not show the chosen sublayer ($n pixels)"
  key Return
  take_window "$lx_export_dialog" "after OK in \"Eksport warstw\""
  key ctrl+a
  type_text "$lx_files/gospodarcze.txt"
  key Return
  window_gone "$lx_export_dialog" "Enter"
  wait_for 50 test -s "$lx_files/gospodarcze.txt" || fail "the export wrote no file"
  n=$(grep -c '^0 ' "$lx_files/gospodarcze.txt" || true)
  [ "$n" -ge 4 ] || fail "the export of the outbuildings wrote $n lines"

  # 2. Imported into a sublayer of another layer: seen on the map at once.
  # The tree keeps what was opened: End, Right opens Sytuacja, then UZBROJ
  # (each the last item shown); its first sublayer follows.
  lx_import "$lx_files/gospodarcze.txt" "$lx_files/raport1.txt" "End Right End Right Down" operaty
  mouse_to 1000 20
  settled lx-imported
  n=$(differ lx-before lx-imported 0 20 1000 680)
  [ "$n" -ge 100 ] || fail "the imported outbuildings do not show on the map ($n pixels changed)"
  [ ! -e "$lx_files/raport1.txt" ] || fail "the import without errors left a report"
  lx_layers_changed || fail "the import left the layer files as they were"

  # 3. A damaged copy: the report question answered "Tak".
  sed '2s/.*/0 20 to nie jest linia/' "$lx_files/gospodarcze.txt" >"$lx_files/zepsuty.txt"
  # The tree shows all it opened: the water main is the last but one item.
  lx_import "$lx_files/zepsuty.txt" "$lx_files/raport2.txt" "End Up"
  wait_for 100 visible "Import nie może zostać przeprowadzony" || fail "the damaged import asked nothing"
  timeout 10 xdotool windowactivate --sync "$(visible "Import nie może zostać przeprowadzony" | head -n1)" || true
  sleep 0.3
  shot lx-question
  key alt+t
  take_window raport2.txt "after \"Tak\" to the report question"
  check_window_shows "$win" lx-report "the report in the text editor"
  [ -s "$lx_files/raport2.txt" ] || fail "the damaged import wrote no report"
  key Escape
  window_gone raport2.txt "Escape"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled lx-after-report
  n=$(differ lx-imported lx-after-report 0 20 1000 680)
  [ "$n" -le 100 ] || fail "the damaged import changed the map ($n pixels)"

  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the layer exchange"
  lx_layers_changed || fail "the layer files are as they were after the set closed"
  work="$scratch/work"
}
extra_checks+=(check_layer_exchange_menu)
