# The coordinate report on a fresh example set, by keyboard and mouse. The
# program sees no print server, so its printer is a PDF file.
#
# 1. "&Wydruk współrzędnych" of "P&unkty" (Alt+U, W) opens the selection
#    window "Podaj numery punktów lub działek": "Wy&bierz wszystko" (Alt+B)
#    takes every point and OK (the mouse) opens the options window
#    "Wydruk współrzędnych punktów": it shows, Tab walks the title, "Obcinanie
#    numerów punktów", the four boxes of "Drukuj", OK, "Pomoc", "Anuluj",
#    "Drukarka" and back to the title; Escape closes it and nothing is
#    printed.
# 2. The same again (the choice kept, OK at once), "Obcinanie numerów
#    punktów" ticked (Alt+O) and Enter: the PDF file is asked for ("Zapisz
#    wydruk jako"), typed with Enter, and written: titled "Wydruk
#    współrzędnych punktów", every page numbered, the report's title and
#    header, every active point of the base once (a run of one precinct:
#    its prefix "0012-" on the first row only).
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

cr_selection="Podaj numery punktów lub działek"
cr_window="Wydruk współrzędnych punktów"
# The selection window's OK (90 x 27 at 240, 420 of its client area).
cr_sel_ok=(285 433)
# The options window's controls (x y w h, client area) in their Tab order:
# the title, "Obcinanie numerów punktów", the four boxes of "Drukuj", OK
# (the default button), "Pomoc", "Anuluj", "Drukarka", the title again.
cr_tab=("60 8 262 21" "8 40 314 20" "18 88 290 20" "18 112 290 20" "18 136 290 20" "18 160 290 20"
  "332 8 90 25" "332 41 90 25" "332 74 90 25" "332 123 90 25" "60 8 262 21")
cr_ok="332 8 90 25"

# The command from the frame's menu, the selection window's choice ($1
# "all": "Wybierz wszystko" first) and its OK; the options window taken.
cr_open() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+u w
  take_window "$cr_selection" "from \"&Wydruk współrzędnych\""
  if [ "${1:-}" = all ]; then
    check_window_shows "$win" cr-selection "the selection window \"$cr_selection\""
    key alt+b
    sleep 0.5
  fi
  timeout 5 xdotool mousemove "$((wx + cr_sel_ok[0]))" "$((wy + cr_sel_ok[1]))" click 1
  window_gone "$cr_selection" "OK in the selection window"
  take_window "$cr_window" "after OK in the selection window"
}

cr_options() {
  cr_open all
  check_window_shows "$win" cr-options "the window \"$cr_window\""
  tab_walk cr-tab "$cr_ok" "${cr_tab[@]}"
  key Escape
  window_gone "$cr_window" "Escape"
  sleep 0.5
  no_window "Zapisz wydruk jako" || fail "Escape in \"$cr_window\" started a printout"
  no_window "Drukowanie..." || fail "Escape in \"$cr_window\" started a printout"
}

cr_printout() {
  local pdf="$scratch/wspolrzedne.pdf" text points rows pages
  cr_open
  key alt+o
  shot cr-cut
  key Return
  window_gone "$cr_window" "Enter"
  take_window "Zapisz wydruk jako" "after OK in \"$cr_window\""
  type_text "$pdf"
  key Return
  window_gone "Zapisz wydruk jako" "Enter"
  wait_for 150 test -s "$pdf" || fail "the printout wrote no $pdf"
  wait_for 100 no_window "Drukowanie..." || fail "the printing window stays"
  if visible Błąd >/dev/null; then fail "the printout ended with \"Błąd\""; fi
  timeout 20 pdfinfo "$pdf" >"$scratch/wspolrzedne.info" 2>&1 || fail "$pdf is no PDF file: $(cat "$scratch/wspolrzedne.info")"
  grep -q '^Title: *Wydruk współrzędnych punktów$' "$scratch/wspolrzedne.info" ||
    fail "the printout is not titled \"Wydruk współrzędnych punktów\": $(grep '^Title' "$scratch/wspolrzedne.info")"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$pdf" "$scratch"/cr-*.png "$XCHECK_KEEP/"; } || true
  pages=$(sed -n 's/^Pages: *//p' "$scratch/wspolrzedne.info")
  text=$(timeout 20 pdftotext -layout "$pdf" - 2>/dev/null) || fail "no text in $pdf"
  [[ "$text" == *"Wykaz współrzędnych punktów granicznych"* ]] || fail "the printout lacks its title: $text"
  [[ "$text" == *"Nr punktu"*"wsp.X"*"wsp.Y"*"Cecha"*"St."*"Podstawa zmian"* ]] ||
    fail "the printout lacks its column header: $(head -n5 <<<"$text")"
  [ "$(grep -c "Strona [0-9]" <<<"$text")" -eq "$pages" ] || fail "not every one of the $pages pages is numbered"
  # One row a point: the first with "0012-" before its rest, the others
  # with the rest alone, each followed by X and Y with two decimals.
  points=$(sed -n 's/.*dzialki: [0-9]* active and [0-9]* archived parcels, \([0-9]*\) active.*/\1/p' \
    "$scratch/mkexamples-coordreport.log")
  rows=$(grep -c -E '^ *(0012- ?)?[0-9]+ +-?[0-9]+\.[0-9]{2} +-?[0-9]+\.[0-9]{2}( |$)' <<<"$text")
  [ -n "$points" ] && [ "$rows" -eq "$points" ] || fail "the printout has $rows point rows, the base $points active points"
  [ "$(grep -c -E '^ *0012-' <<<"$text")" -eq 1 ] || fail "the prefix 0012- is not printed on the first row only"
}

check_coordreport() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the coordinate report is left out"; return 0; }
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set coordreport
  unset CUPS_SERVER
  map_origin
  cr_options
  cr_printout
  close_set_unchanged "the coordinate report"
}
extra_checks+=(check_coordreport)
