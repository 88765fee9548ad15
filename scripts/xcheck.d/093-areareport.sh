# The parcel area report and the area transfer on a fresh example set, by
# keyboard and mouse. The program sees no print server, so its printer is a
# PDF file.
#
# 1. "Wydruk &pól działek" of "&Działki" > "Wy&druki" (Alt+D, D, P) opens
#    the parcel choice "Podaj numery punktów lub działek": "Wy&bierz
#    wszystko" (Alt+B) and its OK (the mouse) open the options window
#    "Wydruk pól powierzchni": it shows, Tab walks the title, the two boxes
#    and the four buttons and back to the title; Escape closes it and
#    nothing more happens.
# 2. The same again and Enter in the options window print the report: the
#    PDF file is asked ("Zapisz wydruk jako") and written, titled "Wydruk
#    pól działek", with the title, "pole (m^2)", the header with "zred."
#    and "rzecz." (the set's view has a zone) and the parcels; the totals
#    message "Wydruk pól działek" shows and Enter closes it. A second
#    printout asks for its file again; the same name asks whether to
#    replace it, "Nie" and Escape leave the file as it was.
# 3. "&Przenoszenie pól" of "&Działki" > "Przenoszenie danyc&h" (Alt+D, H,
#    P) and the parcel choice open "Przenoszenie pól działek": it shows,
#    Tab walks its controls; with both boxes unticked (Alt+D, Alt+P) Enter
#    keeps it open; both ticked again, the file name typed (Alt+N) and
#    Enter write the transfer file (code page 1250, CR LF, a line for every
#    active parcel: the number in 24 columns and two areas in 14 with two
#    decimals); the totals message "Przenoszenie pól działek" shows, Enter
#    closes it.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

ar_options="Wydruk pól powierzchni"
ar_transfer="Przenoszenie pól działek"
ar_selection="Podaj numery punktów lub działek"
# The selection window's OK (90 x 27 at 240, 420 of its client area).
ar_sel_ok=(285 433)
# The options window (client area): the title, "Obcinanie numerów
# działek", "Sumować pola na końcu wydruku", then OK (the default button),
# "Pomoc", "Anuluj" and "Drukarka" in the column at the right.
ar_options_tab=("8 27 280 22" "8 62 280 20" "8 88 280 20" "302 8 90 25" "302 41 90 25" "302 74 90 25"
  "302 123 90 25" "8 27 280 22")
ar_options_ok="302 8 90 25"
# The transfer window: the file name, "Przeglądaj", the two boxes, OK (the
# default button), "Anuluj".
ar_transfer_tab=("8 27 300 22" "316 26 96 25" "8 60 404 20" "8 84 404 20" "112 116 90 25" "218 116 90 25"
  "8 27 300 22")
ar_transfer_ok="112 116 90 25"

# The parcel choice after a menu command ($1, for the messages): all
# parcels, OK.
ar_choose_all() {
  take_window "$ar_selection" "after $1"
  key alt+b
  sleep 0.5
  timeout 5 xdotool mousemove "$((wx + ar_sel_ok[0]))" "$((wy + ar_sel_ok[1]))" click 1
  window_gone "$ar_selection" "OK in the parcel choice"
}

ar_menu() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+d "$@"
}

# The totals message captioned $1 (screenshot $2): shown, closed by Enter.
ar_totals() {
  take_window "$1" "after the output"
  check_window_shows "$win" "$2" "the totals message \"$1\""
  key Return
  window_gone "$1" "Enter in the totals message"
}

# --- 1. and 2. The report ----------------------------------------------------------------

ar_report() {
  local pdf="$scratch/pola.pdf" text part
  ar_menu d p
  ar_choose_all "\"Wydruk pól działek\""
  take_window "$ar_options" "after the parcel choice"
  check_window_shows "$win" ar-options "the window \"$ar_options\""
  tab_walk ar-options-tab "$ar_options_ok" "${ar_options_tab[@]}"
  key Escape
  window_gone "$ar_options" "Escape in the options window"
  sleep 0.5
  no_window "Zapisz wydruk jako" || fail "Escape in the options window went on to print"
  no_window "Wydruk pól działek" || fail "Escape in the options window showed the totals"

  ar_menu d p
  ar_choose_all "\"Wydruk pól działek\" again"
  take_window "$ar_options" "after the second parcel choice"
  key Return
  window_gone "$ar_options" "Enter in the options window"
  take_window "Zapisz wydruk jako" "after OK in the options window"
  type_text "$pdf"
  key Return
  window_gone "Zapisz wydruk jako" "Enter in the PDF file's dialog"
  wait_for 150 test -s "$pdf" || fail "the report wrote no $pdf"
  wait_for 100 no_window "Drukowanie..." || fail "the printing window stays"
  if visible Błąd >/dev/null; then fail "the report ended with \"Błąd\""; fi
  ar_totals "Wydruk pól działek" ar-report-totals
  timeout 20 pdfinfo "$pdf" >"$scratch/pola.info" 2>&1 || fail "$pdf is no PDF file: $(cat "$scratch/pola.info")"
  grep -q '^Title: *Wydruk pól działek$' "$scratch/pola.info" ||
    fail "the report is not titled \"Wydruk pól działek\": $(grep '^Title' "$scratch/pola.info")"
  text=$(timeout 20 pdftotext -layout "$pdf" - 2>/dev/null) || fail "no text in $pdf"
  for part in "Strona 1" "Wykaz pól działek" "pole (m^2)" "Nr działki" "zred." "rzecz." "0012-101/1"; do
    [[ "$text" == *"$part"* ]] || fail "the report lacks \"$part\": $(head -n 12 <<<"$text")"
  done
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$pdf" "$XCHECK_KEEP/"; } || true
  ar_report_again "$pdf"
}

# The number of visible windows captioned "Zapisz wydruk jako" (the file
# dialog and its question whether to replace a file).
ar_save_windows() { { timeout 5 xdotool search --onlyvisible --name '^Zapisz wydruk jako$' 2>/dev/null || true; } | wc -l; }
# Their number compared by $1 with $2.
ar_save_windows_are() { [ "$(ar_save_windows)" "$1" "$2" ]; }

# 2b. A second printout asks for its file again (none is taken unasked);
# the first one's name and Enter ask whether to replace it; Enter answers
# "Nie" (the default) and the dialog stays; Escape there cancels the
# printout, the totals message still shows and the file ($1) stays as it was.
ar_report_again() {
  local pdf=$1 kept="$scratch/pola-pierwszy.pdf"
  cp "$pdf" "$kept"
  ar_menu d p
  ar_choose_all "\"Wydruk pól działek\" after the printout"
  take_window "$ar_options" "after the parcel choice for a second printout"
  key Return
  window_gone "$ar_options" "Enter in the options window"
  take_window "Zapisz wydruk jako" "after OK for a second printout (the first file taken unasked?)"
  key ctrl+a
  type_text "$pdf"
  key Return
  wait_for 100 ar_save_windows_are -ge 2 ||
    fail "the dialog did not ask before replacing $pdf"
  sleep 0.5
  shot ar-replace-question
  key Return
  wait_for 100 ar_save_windows_are -eq 1 ||
    fail "Enter (\"Nie\") left the question open or closed the dialog: $(ar_save_windows) windows"
  key Escape
  window_gone "Zapisz wydruk jako" "Escape in the PDF file's dialog"
  ar_totals "Wydruk pól działek" ar-report-totals-again
  cmp -s "$pdf" "$kept" || fail "a replacement refused in the dialog changed $pdf"
}

# --- 3. The transfer ---------------------------------------------------------------------

ar_transfer_run() {
  local file="$scratch/pola.prz" lots n
  ar_menu h p
  ar_choose_all "\"Przenoszenie pól\""
  take_window "$ar_transfer" "after the parcel choice"
  local transfer=$win
  check_window_shows "$transfer" ar-transfer "the window \"$ar_transfer\""
  tab_walk ar-transfer-tab "$ar_transfer_ok" "${ar_transfer_tab[@]}"
  key alt+d
  key alt+p
  shot ar-transfer-unticked
  key Return
  sleep 1
  visible "$ar_transfer" >/dev/null || fail "Enter closed \"$ar_transfer\" with both boxes unticked"
  [ ! -e "$file" ] || fail "the transfer was written with both boxes unticked"
  key alt+d
  key alt+p
  key alt+n
  key ctrl+a
  type_text "$file"
  shot ar-transfer-filled
  key Return
  # The totals message has the window's caption: the window itself must go.
  wait_for 100 sh -c "! xwininfo -id $transfer 2>/dev/null | grep -q IsViewable" ||
    fail "Enter in the transfer window left it open"
  ar_totals "Przenoszenie pól działek" ar-transfer-totals
  [ -s "$file" ] || fail "the transfer wrote no $file"
  [ "$(grep -c $'\r$' "$file")" -eq "$(wc -l <"$file")" ] || fail "the transfer's lines do not end with CR LF"
  lots=$(sed -n 's/.*dzialki: \([0-9]*\) active and.*/\1/p' "$scratch/mkexamples-areareport.log")
  n=$(wc -l <"$file")
  [ -n "$lots" ] && [ "$n" -eq "$lots" ] || fail "the transfer has $n lines, the base has $lots active parcels"
  # The number right-aligned in 24, the plane and the terrain areas with
  # two decimals in 14 each.
  n=$(tr -d '\r' <"$file" | grep -c -E '^ *0012-[0-9/]+ +[0-9]+\.[0-9]{2} +[0-9]+\.[0-9]{2}$' || true)
  [ "$n" -eq "$lots" ] || fail "$n of $lots lines of the transfer have the number and two areas: $(head -n3 "$file")"
  n=$(tr -d '\r' <"$file" | awk 'length($0) != 52' | wc -l)
  [ "$n" -eq 0 ] || fail "$n lines of the transfer are not 24 + 14 + 14 wide: $(head -n3 "$file")"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$file" "$XCHECK_KEEP/"; } || true
}

check_areareport() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the area report is left out"; return 0; }
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set areareport
  unset CUPS_SERVER
  map_origin
  ar_report
  ar_transfer_run
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/ar-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the area report"
}
extra_checks+=(check_areareport)
