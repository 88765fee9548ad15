# The exchange windows of the document window's "&Warstwy" menu on a fresh
# example set, by the keys and the mouse, a screenshot region checked after
# each step.
# 1. Each of the ten windows of "E&ksport" (Alt+W, K) and "&Import" (Alt+W,
#    I) but the DXF ones opened from its letter: it shows, Escape closes it
#    and the map is as before.
# 2. "Eksport z wielu warstw do formatu tekstowego" (Alt+W, K, W): both
#    catalogues checked in the list (Space), a layers-description file of
#    the check's own taking the outbuildings (sublayer 1 of BUDYNKI) as
#    number 0 of the block "BUDY", and the export file typed in their edits:
#    Enter writes the block with the outbuildings' lines.
# 3. "Import dla wielu warstw z formatu tekstowego" (Alt+W, I, W): another
#    description file puts the block "BUDY" into UZBROJ; Enter imports it,
#    "Operaty" (asked when no survey document is active) closed with none:
#    UZBROJ's layer file changed, no other, no report is left, and the
#    map shows the outbuildings again in UZBROJ's colour.
# 4. "Import pikiet" (Alt+W, I, P): a list of three spot heights beside the
#    outbuildings, the texts into "Budynki" of NUMERY, the symbols
#    ("HYDRANT") into "Symbole" of OPISY: the texts and symbols show on the
#    map where the points are.
# The program ends with 0.
# Sourced by scripts/xcheck.

xw_set=exchwnd
xw_files="$scratch/xw-files"

# The window of the exchange menu $1 (k or i) item $2, captioned $3: it
# shows, Escape closes it, and the map is as in the screenshot xw-before.
xw_open_close() {
  local n name="xw-$1-$2" _
  activate_frame
  key alt+w "$1" "$2"
  take_window "$3" "from Alt+W, $1, $2"
  check_window_shows "$win" "$name" "the window \"$3\""
  key Escape
  window_gone "$3" "Escape"
  # The map where the window was shows again as before.
  for _ in $(seq 20); do
    shot "$name-closed"
    n=$(differ xw-before "$name-closed" 0 20 1000 680)
    [ "$n" -le 100 ] && return 0
    sleep 0.25
  done
  fail "the window \"$3\" closed with Escape left the map changed ($n pixels)"
}

# Closes the survey-document question when the import asks it.
xw_no_survey_document() {
  if wait_for 30 visible Operaty; then
    take_window Operaty "for the import's survey document"
    key Escape
    window_gone Operaty "Escape"
  fi
}

check_exchange_windows() {
  local n x y
  mkdir -p "$xw_files"
  open_fresh_set "$xw_set"
  map_origin
  mouse_to 1000 20
  settled xw-before

  # 1. The ten windows, each opened and closed with Escape.
  xw_open_close k t "Eksport warstw"
  xw_open_close k 2 "Eksport warstw"
  xw_open_close k w "Eksport wielu warstw"
  xw_open_close k p "Eksport pikiet"
  xw_open_close k l "Eksport tekstów z działkami na których teksty się znajdują"
  xw_open_close i t "Import warstw"
  xw_open_close i 2 "Import warstw"
  xw_open_close i w "Import z wielu warstw"
  xw_open_close i s "Import tekstów lub symboli"
  xw_open_close i p "Import pikiet"

  # 2. The outbuildings exported as the block "BUDY" of a multi-layer file.
  printf 'L BUDYNKI (1) BUDY (0)\r\n' >"$xw_files/eksport.opi"
  printf 'L UZBROJ BUDY\r\n' >"$xw_files/import.opi"
  activate_frame
  key alt+w k w
  take_window "Eksport wielu warstw" "from Alt+W, K, W"
  check_window_shows "$win" xw-multi-export-window "the multi-layer export window"
  # The list has the focus: both catalogues checked.
  key Home space Down space
  fill_edit_at 320 36 "$xw_files/eksport.opi"
  fill_edit_at 320 86 "$xw_files/warstwy.txt"
  shot xw-multi-export
  n=$(window_differ xw-multi-export-window xw-multi-export 244 26 230 72)
  [ "$n" -ge 60 ] || fail "the files typed do not show in the multi-layer export window ($n pixels)"
  key Return
  window_gone "Eksport wielu warstw" "Enter"
  wait_for 50 test -s "$xw_files/warstwy.txt" || fail "the multi-layer export wrote no file"
  tr -d '\r' <"$xw_files/warstwy.txt" | head -n2 | tail -n1 | grep -x 'BUDY 2[23]' >/dev/null ||
    fail "the multi-layer export has no block \"BUDY\": $(head -c 200 "$xw_files/warstwy.txt")"
  n=$(tr -d '\r' <"$xw_files/warstwy.txt" | grep -c '^0 ' || true)
  [ "$n" -ge 4 ] || fail "the multi-layer export wrote $n lines of the outbuildings"

  # 3. The block imported into UZBROJ.
  activate_frame
  key alt+w i w
  take_window "Import z wielu warstw" "from Alt+W, I, W"
  check_window_shows "$win" xw-multi-import-window "the multi-layer import window"
  key Home space Down space
  fill_edit_at 320 36 "$xw_files/import.opi"
  fill_edit_at 320 168 "$xw_files/warstwy.txt"
  fill_edit_at 320 216 "$xw_files/raport.txt"
  shot xw-multi-import
  n=$(window_differ xw-multi-import-window xw-multi-import 244 158 230 70)
  [ "$n" -ge 60 ] || fail "the files typed do not show in the multi-layer import window ($n pixels)"
  key Return
  window_gone "Import z wielu warstw" "Enter"
  xw_no_survey_document
  visible "Import został przeprowadzony" >/dev/null && fail "the multi-layer import warned"
  activate_frame
  mouse_to 1000 20
  settled xw-multi-imported
  [ ! -e "$xw_files/raport.txt" ] || fail "the multi-layer import without errors left a report"
  [ "$(layer_sums "$scratch/$xw_set")" != "$original" ] || fail "the multi-layer import left the layer files as they were"
  [ "$(layer_sums "$scratch/$xw_set" | grep -v UZBROJ)" = "$(grep -v UZBROJ <<<"$original")" ] ||
    fail "the multi-layer import changed other layer files than UZBROJ's"
  # UZBROJ is loaded: the outbuildings it took are drawn over BUDYNKI's in
  # its own colour (some 1,300 pixels).
  n=$(differ xw-before xw-multi-imported 0 20 1000 680)
  [ "$n" -ge 300 ] || fail "the block imported into UZBROJ does not show on the map ($n pixels changed)"

  # 4. Spot heights beside the first outbuilding's first point.
  read -r x y < <(tr -d '\r' <"$xw_files/warstwy.txt" | awk '$1 == "0" { print $3, $4; exit }')
  [ -n "$y" ] || fail "no point of the outbuildings in the export"
  awk -v x="$x" -v y="$y" 'BEGIN {
    printf "%.2f %.2f 101.25\r\n%.2f %.2f 102.50\r\n%.2f %.2f 99.75\r\n", x + 40, y + 40, x + 80, y - 60, x - 60, y + 80 }' \
    >"$xw_files/pikiety.txt"
  activate_frame
  key alt+w i p
  take_window "Import pikiet" "from Alt+W, I, P"
  check_window_shows "$win" xw-spot-window "the spot-height import window"
  key Home Right Down Down Down Right Down Down Down alt+w
  key End Right Down Down Down Right Down Down alt+l
  fill_edit_at 389 114 "$xw_files/pikiety.txt"
  key alt+s ctrl+a
  type_text 20
  key alt+z ctrl+a
  type_text HYDRANT
  key alt+e ctrl+a
  type_text 20
  shot xw-spot
  n=$(window_differ xw-spot-window xw-spot 284 26 300 240)
  [ "$n" -ge 100 ] || fail "the choices do not show in the spot-height import window ($n pixels)"
  key Return
  window_gone "Import pikiet" "Enter"
  activate_frame
  mouse_to 1000 20
  settled xw-spots
  n=$(differ xw-multi-imported xw-spots 0 20 1000 680)
  [ "$n" -ge 100 ] || fail "the spot heights do not show on the map ($n pixels changed)"

  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the exchange windows"
  work="$scratch/work"
}
extra_checks+=(check_exchange_windows)
