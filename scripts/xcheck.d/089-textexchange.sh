# Point and parcel text files on a fresh example set, by keyboard and mouse.
# The set's parcel base (dzialki/) is given the contour code table
# "Kody_U.ini" of its contour base before the program starts, so that it
# opens as a main base with land-contour codes (the example set has that
# table only beside its contour base).
#
# 1. "&Eksport punktów" of "P&unkty" (Alt+U, E) opens the selection window
#    "Podaj numery punktów lub działek": "&Usuń wszystko" (Alt+U) empties
#    the choice, "Wy&bierz wszystko" (Alt+B) takes every point (the counts
#    change) and OK (the mouse) opens the save dialog "Eksport punktów",
#    where "tx/Punkty" is typed (the folder "tx" of the set becomes the
#    exchange directory, where the later dialogs open) and Enter opens the
#    field window "Eksport punktów": it shows, Tab walks "Operat", "Format
#    zgodny z wesją dla DOS-a", OK, "Pomoc", "Anuluj" and back (the seven
#    field boxes are disabled while "Operat" is ticked), and Escape closes
#    it with no file written. Again (the choice kept, OK at once; the save
#    dialog's own "Punkty" in the exchange directory), Enter (OK) writes the
#    file: a line for every active point of the base (CR LF), each ending
#    with its survey-document reference.
# 2. "&Import punktów" (Alt+U, I) opens "Import punktów": it shows, Tab
#    walks its enabled controls top down and back to the first, Escape
#    closes it. Again, Enter (OK) opens the open dialog "Import punktów":
#    the exported file with one new point's line after it, typed, and Enter
#    import it (the survey-document window, when it asks for the active
#    document, is closed with Escape): every point of the file but the new
#    one is its stored self, so one point record is added to Punkty.dat and
#    the parcel files stay as they were (but for their headers' change
#    count); no message shows.
# 3. "&Eksport działek" of "&Działki" (Alt+D, E): the selection window's OK
#    with its choice (every parcel), the save dialog "Eksport działek" with
#    its own "Dzialki", then the field window "Eksport działek" with "Numery
#    konturów w starym formacie " (the base has land-contour codes): it
#    shows, Tab walks "Operat" of the parcels, "Operat" of the points, the
#    contour numbers' box, the DOS box, OK, "Pomoc", "Anuluj" and back,
#    Escape closes it with no file written. The same way again, the contour
#    numbers' box ticked (Alt+K) and Enter ask for the code file ("Wskaż
#    plik kody_uz1 lub kody_uz"): a "kody_uz1" naming the code "1" as 7,
#    typed with Enter, and the file is written: a block for every active
#    parcel, its point lines and an empty line after it, the contour part
#    "/1" of the divided parcels written "/7".
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

tx_selection="Podaj numery punktów lub działek"
# The selection window's OK (its client area; 90 x 27 at 240, 420) and its
# counts of the choice.
tx_sel_ok=(285 433)
tx_sel_counts=(176 86 162 34)
# The field windows' controls (x y w h, client area) in their Tab order.
tx_point_fields=("16 180 268 20" "8 212 284 20" "8 240 86 25" "101 240 86 25" "194 240 86 25" "16 180 268 20")
tx_point_fields_ok="8 240 86 25"
tx_lot_fields=("16 92 182 20" "222 180 182 20" "8 216 404 20" "8 238 404 20" "140 266 86 25" "233 266 86 25"
  "326 266 86 25" "16 92 182 20")
tx_lot_fields_ok="140 266 86 25"
# The import window: the four modifiable fields' boxes (justification and
# document disabled, the displacement too while "Współrzędnych punktu" is
# unticked), the default feature, the four boxes under it, the buttons.
tx_import_wnd=("20 28 380 20" "20 50 380 20" "20 72 380 20" "20 94 380 20" "144 208 40 22" "20 238 380 20"
  "20 260 380 20" "20 282 380 20" "20 304 390 20" "66 338 88 25" "166 338 88 25" "266 338 88 25" "20 28 380 20")
tx_import_ok="66 338 88 25"
# The size of a point record in Punkty.dat.
tx_point_record=109


# Waits until no window captioned $1 shows ($2: after what).
tx_gone() {
  wait_for 100 no_window "$1" || fail "$2 left \"$1\" open"
  sleep 0.2
}
# A window captioned $1 other than the window $2 (a dialog gone, the next
# window of the same caption), activated as take_window does ($3: after
# what).
tx_next_window() {
  local _ ids w=""
  for _ in $(seq 100); do
    ids=$(visible "$1" || true)
    if ! grep -q -x "$2" <<<"$ids"; then
      w=$(head -n1 <<<"$ids")
      [ -n "$w" ] && break
    fi
    sleep 0.1
  done
  [ -n "$w" ] || fail "no window \"$1\" showed $3"
  take_window "$1" "$3"
}
# The menu command's selection window (keys $1 $2 from the frame) and OK
# clicked; with $5 "fresh" the choice is first emptied ("&Usuń wszystko")
# and every record taken with "Wy&bierz wszystko" (the counts change). The
# save dialog $3 that follows gets the file name $4 when one is given (else
# it keeps its own, in the exchange directory) and Enter; its id stays in
# $tx_dialog.
tx_choose() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+"$1" "$2"
  take_window "$tx_selection" "from the command \"$3\""
  if [ "${5:-}" = fresh ]; then
    key alt+u
    sleep 0.3
    shot tx-sel-emptied
    key alt+b
    tx_shot_until tx-sel-all tx_sel_counted tx-sel-emptied ||
      fail "\"Wybierz wszystko\" after \"Usuń wszystko\" did not change the counts of the choice"
  fi
  timeout 5 xdotool mousemove "$((wx + tx_sel_ok[0]))" "$((wy + tx_sel_ok[1]))" click 1
  tx_gone "$tx_selection" "OK"
  take_window "$3" "after OK in the selection window"
  tx_dialog=$win
  if [ -n "$4" ]; then
    key ctrl+a
    type_text "$4"
  fi
  key Return
}
# The screenshot $1 taken until the check after it holds (up to ten times).
tx_shot_until() {
  local name=$1 _
  shift
  for _ in $(seq 10); do
    shot "$name"
    "$@" "$name" && return 0
    sleep 0.2
  done
  return 1
}
# Whether the counts of the choice differ between the screenshots $1 and
# $2 (10 pixels or more).
tx_sel_counted() { [ "$(window_differ "$1" "$2" "${tx_sel_counts[@]}")" -ge 10 ]; }

# Waits up to 10 s for the import to grow Punkty.dat ($1, $2 bytes before);
# the active survey document, when the import asks for one ("Operaty"),
# is left unchosen with Escape.
tx_imported() {
  local _
  for _ in $(seq 100); do
    [ "$(stat -c %s "$1")" -gt "$2" ] && return 0
    if visible Operaty >/dev/null; then
      take_window Operaty "when the active document was asked for"
      key Escape
      tx_gone Operaty "Escape"
    fi
    sleep 0.1
  done
  fail "the import added no point record to Punkty.dat"
}

# --- 1. Point export -------------------------------------------------------------------

tx_export_points() {
  local file="$work/tx/Punkty" n points lines
  mkdir -p "$work/tx"
  # The first save dialog opens in the program's working folder (the
  # exchange directory is not set yet); the chosen file's folder becomes it.
  tx_choose u e "Eksport punktów" tx/Punkty fresh
  tx_next_window "Eksport punktów" "$tx_dialog" "after the save dialog of the point export"
  check_window_shows "$win" tx-point-fields "the field window \"Eksport punktów\""
  tab_walk tx-point-tab "$tx_point_fields_ok" "${tx_point_fields[@]}"
  key Escape
  tx_gone "Eksport punktów" "Escape in the field window"
  [ ! -e "$file" ] || fail "Escape in the field window left the file $file"
  [ -z "$(ls "$work/tx")" ] || fail "Escape in the field window left files: $(ls "$work/tx")"

  tx_choose u e "Eksport punktów" ""
  tx_next_window "Eksport punktów" "$tx_dialog" "after the save dialog of the point export"
  key Return
  tx_gone "Eksport punktów" "Enter in the field window"
  wait_for 100 test -s "$file" || fail "the point export wrote no $file"
  no_window Błąd || fail "the point export ended with \"Błąd\""
  ! compgen -G "$work/tx/*.tmp" >/dev/null || fail "the point export left a temporary file: $(ls "$work/tx")"
  points=$(sed -n 's/.*, \([0-9]*\) active and [0-9]* archived points.*/\1/p' "$scratch/mkexamples-textexchange.log")
  lines=$(wc -l <"$file")
  [ -n "$points" ] && [ "$lines" -eq "$points" ] || fail "the point file has $lines lines, the base $points active points"
  [ "$(grep -c $'\r$' "$file")" -eq "$lines" ] || fail "the point file's lines do not end with CR LF"
  # Every line: a number of the precinct, X, Y, the number's X, Y, the
  # feature, two letters, the justification, a document reference.
  n=$(tr -d '\r' <"$file" | grep -c -v -E '^ *0012-[0-9]+( +-?[0-9]+(\.[0-9]+)?){4} +[0-9]+ +[TN] +[TN] *[0-9]+ +([1-5]#[^ ]+|_)$' || true)
  [ "$n" -eq 0 ] || fail "$n lines of the point file are not full point lines: $(head -n3 "$file")"
}

# --- 2. Point import ---------------------------------------------------------------------

tx_import_points() {
  local file="$work/tx/Import.txt" dat="$work/dzialki/Punkty.dat" before after
  # The exported points and one new point (form 1) inside the sheet.
  { cat "$work/tx/Punkty"; printf '%20s%18s%18s\r\n' 0012-7001 "$(tx_first_x)" "$(tx_first_y)"; } >"$file"
  before=$(stat -c %s "$dat")
  mkdir -p "$scratch/tx-before"
  cp "$work/dzialki/"{Dzialki.dat,Dzialki.idx,Polaczen.dat,PunktDz.dat} "$scratch/tx-before/"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key alt+u i
  take_window "Import punktów" "from \"&Import punktów\""
  check_window_shows "$win" tx-import-wnd "the window \"Import punktów\""
  tab_walk tx-import-tab "$tx_import_ok" "${tx_import_wnd[@]}"
  key Escape
  tx_gone "Import punktów" "Escape in the import window"
  [ "$(stat -c %s "$dat")" -eq "$before" ] || fail "Escape in the import window changed Punkty.dat"

  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key alt+u i
  take_window "Import punktów" "from \"&Import punktów\" again"
  local wnd=$win
  key Return
  tx_next_window "Import punktów" "$wnd" "after Enter in the import window"
  key ctrl+a
  type_text Import.txt
  key Return
  tx_gone "Import punktów" "Enter in the open dialog"
  tx_imported "$dat" "$before"
  sleep 0.5
  no_window Błąd || fail "the import ended with \"Błąd\""
  no_window "Błąd podczas importu" || fail "the import ended with \"Błąd podczas importu\""
  no_window "Import punktów" || fail "the import ended with a message"
  after=$(stat -c %s "$dat")
  [ $((after - before)) -eq "$tx_point_record" ] ||
    fail "the import of one new point added $((after - before)) bytes to Punkty.dat, not one record ($tx_point_record)"
  # The parcels as they were, but for the change count in the header of
  # each file the write transaction held (its first 16 bytes).
  for file in Dzialki.dat Dzialki.idx Polaczen.dat PunktDz.dat; do
    cmp -s -i 16 "$scratch/tx-before/$file" "$work/dzialki/$file" ||
      fail "the import of unchanged points and one new one changed $file"
  done
}
# The first point's coordinates in the exported file, shifted by 1 m.
tx_first_x() { tr -d '\r' <"$work/tx/Punkty" | awk 'NR == 1 { printf "%.2f", $2 + 1 }'; }
tx_first_y() { tr -d '\r' <"$work/tx/Punkty" | awk 'NR == 1 { printf "%.2f", $3 + 1 }'; }

# --- 3. Parcel export ----------------------------------------------------------------------

tx_export_lots() {
  local file="$work/tx/Dzialki" n lots blocks text
  printf ' 7 1\r\n12 R\r\n' >"$work/tx/kody_uz1"
  tx_choose d e "Eksport działek" ""
  tx_next_window "Eksport działek" "$tx_dialog" "after the save dialog of the parcel export"
  check_window_shows "$win" tx-lot-fields "the field window \"Eksport działek\""
  tab_walk tx-lot-tab "$tx_lot_fields_ok" "${tx_lot_fields[@]}"
  key Escape
  tx_gone "Eksport działek" "Escape in the field window"
  [ ! -e "$file" ] || fail "Escape in the parcel field window left the file $file"
  ! compgen -G "$work/tx/*.tmp" >/dev/null || fail "Escape in the parcel field window left $(ls "$work/tx")"

  tx_choose d e "Eksport działek" ""
  tx_next_window "Eksport działek" "$tx_dialog" "after the save dialog of the parcel export"
  shot tx-lot-unticked
  key alt+k
  shot tx-lot-ticked
  n=$(control_differ tx-lot-unticked tx-lot-ticked 8 216 20 20)
  [ "$n" -ge 10 ] || fail "Alt+K did not tick \"Numery konturów w starym formacie \" ($n pixels)"
  key Return
  take_window "Wskaż plik kody_uz1 lub kody_uz" "after OK with the old contour numbers"
  key ctrl+a
  type_text kody_uz1
  key Return
  tx_gone "Wskaż plik kody_uz1 lub kody_uz" "Enter in the code file dialog"
  wait_for 100 test -s "$file" || fail "the parcel export wrote no $file"
  no_window Błąd || fail "the parcel export ended with \"Błąd\""
  ! compgen -G "$work/tx/*.tmp" >/dev/null || fail "the parcel export left a temporary file: $(ls "$work/tx")"
  lots=$(sed -n 's/.*dzialki: \([0-9]*\) active and.*/\1/p' "$scratch/mkexamples-textexchange.log")
  text=$(tr -d '\r' <"$file")
  blocks=$(grep -c -E '^ *0012-[0-9]+(/[0-9]+)?$' <<<"$text" || true)
  [ -n "$lots" ] && [ "$blocks" -eq "$lots" ] || fail "the parcel file has $blocks number lines, the base $lots active parcels"
  [ "$(grep -c $'^\r$' "$file" || true)" -eq "$lots" ] || fail "the parcel file has not one empty line a parcel"
  [ "$(grep -c -E '^ *0012-[0-9]+/7$' <<<"$text" || true)" -gt 0 ] || fail "no contour part \"/1\" was written \"/7\""
  [ "$(grep -c -E '^ *0012-[0-9]+/1$' <<<"$text" || true)" -eq 0 ] || fail "a contour part \"/1\" was left unconverted"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$work/tx"/* "$XCHECK_KEEP/"; } || true
}

check_text_exchange() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the text exchange is left out"; return 0; }
  open_fresh_set textexchange "" copy_contour_codes
  map_origin
  tx_export_points
  tx_import_points
  tx_export_lots
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/tx-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the text exchange"
}
extra_checks+=(check_text_exchange)
