# The report of parcels with their points and side lengths on a fresh
# example set, by keyboard and mouse. The program sees no print server, so
# its printer is a PDF file.
#
# 1. "Wydruk &działek, punktów i czołówek" of "&Działki" > "Wy&druki"
#    (Alt+D, D, D) opens the parcel choice "Podaj numery punktów lub
#    działek": "Wy&bierz wszystko" (Alt+B) and its OK (the mouse) open the
#    options window "Wydruk działek, punktów i czołówek": it shows, Tab
#    walks the title, the boxes, the checked separator and the four buttons
#    row by row and back to the title; Escape closes it and nothing more
#    happens.
# 2. The same again, "&Każda działka na oddzielnej stronie" (Alt+K) ticked
#    and Enter print the report: the PDF file is asked ("Zapisz wydruk
#    jako") and written, titled "Wydruk działek, punktów i czołówek", with
#    the page number, the title, a parcel line with its area and survey
#    document, the header with "Czołówka" and "Podstawa zmian", and every
#    active parcel of the set on a page of its own.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

lp_options="Wydruk działek, punktów i czołówek"
lp_selection="Podaj numery punktów lub działek"
# The selection window's OK (90 x 27 at 240, 420 of its client area).
lp_sel_ok=(285 433)
# The options window (client area) in its Tab order: the title, "Obcinanie
# numerów punktów", the five boxes of "Drukuj dla punktów", "Wydruk
# operatów dla działek", "Każda działka na oddzielnej stronie", "pustą
# linią" (the checked separator), "Nie dziel jednej działki na dwie
# strony", then the buttons OK (the default one), "Pomoc", "Anuluj",
# "Drukarka", and the title again.
lp_options_tab=("8 26 310 22" "8 56 310 20" "18 100 290 20" "18 120 290 20" "18 140 290 20" "18 160 290 20"
  "18 180 290 20" "8 212 310 20" "8 236 310 20" "18 278 290 18" "8 330 310 20" "332 8 90 25" "332 41 90 25"
  "332 74 90 25" "332 123 90 25" "8 26 310 22")
lp_options_ok="332 8 90 25"

lp_menu() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+d d d
  take_window "$lp_selection" "after \"Wydruk działek, punktów i czołówek\" ($1)"
  key alt+b
  sleep 0.5
  timeout 5 xdotool mousemove "$((wx + lp_sel_ok[0]))" "$((wy + lp_sel_ok[1]))" click 1
  window_gone "$lp_selection" "OK in the parcel choice"
  take_window "$lp_options" "after the parcel choice ($1)"
}

# --- 1. The options window ---------------------------------------------------------------

lp_window() {
  lp_menu "the first time"
  check_window_shows "$win" lp-options "the window \"$lp_options\""
  tab_walk lp-options-tab "$lp_options_ok" "${lp_options_tab[@]}"
  key Escape
  window_gone "$lp_options" "Escape in the options window"
  sleep 0.5
  no_window "Zapisz wydruk jako" || fail "Escape in the options window went on to print"
  no_window "Drukowanie..." || fail "Escape in the options window went on to print"
}

# --- 2. The printout ---------------------------------------------------------------------

lp_printout() {
  local pdf="$scratch/dzialki.pdf" text part lots n pages
  lp_menu "the second time"
  key alt+k
  shot lp-options-separate
  key Return
  window_gone "$lp_options" "Enter in the options window"
  take_window "Zapisz wydruk jako" "after OK in the options window"
  type_text "$pdf"
  key Return
  window_gone "Zapisz wydruk jako" "Enter in the PDF file's dialog"
  wait_for 300 test -s "$pdf" || fail "the report wrote no $pdf"
  wait_for 100 no_window "Drukowanie..." || fail "the printing window stays"
  if visible Błąd >/dev/null; then fail "the report ended with \"Błąd\""; fi
  timeout 20 pdfinfo "$pdf" >"$scratch/dzialki.info" 2>&1 || fail "$pdf is no PDF file: $(cat "$scratch/dzialki.info")"
  grep -q '^Title: *Wydruk działek, punktów i czołówek$' "$scratch/dzialki.info" ||
    fail "the report is not titled \"Wydruk działek, punktów i czołówek\": $(grep '^Title' "$scratch/dzialki.info")"
  text=$(timeout 20 pdftotext -layout "$pdf" - 2>/dev/null) || fail "no text in $pdf"
  for part in "Strona 1" "Wykaz działek" "Nr działki: 0012-101/1" "Powierzchnia:" "m^2" "Podstawa zmian:" \
    "Nr punktu" "wsp.X" "wsp.Y" "Cecha" "St." "Czołówka" "0012-11"; do
    [[ "$text" == *"$part"* ]] || fail "the report lacks \"$part\": $(head -n 12 <<<"$text")"
  done
  # Every active parcel once, each on a page of its own.
  lots=$(sed -n 's/.*dzialki: \([0-9]*\) active and.*/\1/p' "$scratch/mkexamples-lpreport.log")
  n=$(grep -c 'Nr działki: ' <<<"$text" || true)
  [ -n "$lots" ] && [ "$n" -eq "$lots" ] || fail "the report lists $n parcels, the base has $lots active parcels"
  pages=$(sed -n 's/^Pages: *//p' "$scratch/dzialki.info")
  [ "$pages" -eq "$lots" ] || fail "the report has $pages pages for $lots parcels each on a page of its own"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$pdf" "$XCHECK_KEEP/"; } || true
}

check_lpreport() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the parcels-with-points report is left out"; return 0; }
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set lpreport
  unset CUPS_SERVER
  map_origin
  lp_window
  lp_printout
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/lp-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the parcels-with-points report"
}
extra_checks+=(check_lpreport)
