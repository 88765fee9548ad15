# Parcel import on a fresh example set, by keyboard and mouse; everything
# is written in its scratch copy.
#
# 1. "&Eksport działek" of "&Działki" (Alt+D, E): the selection window's OK
#    (the mouse) with its choice (every parcel), the save dialog "Eksport
#    działek" given the file "pi/Dzialki" of the set, Enter in the field
#    window "Eksport działek": the parcel file is written, a block for every
#    active parcel. A copy of it, point 0012-11 of its first block moved
#    5 m east (both its lines there), is the file to import.
# 2. "&Import działek" (Alt+D, I) opens "Import działek": it shows, Tab
#    walks its enabled controls top down ("Plik pierwotny" with its
#    "Przeglądaj...", "Plik wtórny" with its own, the boxes of "Modyfikacja
#    punktów" row by row, "Importować operaty", the default feature, the
#    default stabilisation, OK, "Pomoc", "Anuluj") and back to the first,
#    and Escape closes it.
# 3. Again: "Współrzędnych punktu" ticked (Alt+U) with the move left empty,
#    Enter shows "Nieprawidłowea wartość" and the window stays; Enter closes
#    the message, Alt+U unticks the box.
# 4. The changed file typed into "Plik wtórny" (Alt+W) and Enter ask for
#    the report ("Raport o imporcie działek"): its name typed and Enter run
#    the import (the survey-document window, when it asks for the active
#    document, is left with Escape). The moved point is a change not
#    allowed: "Import nie może zostać przeprowadzony" asks "Wykryto błędy.
#    Wyświetlić plik z raportem ?"; Enter ("Tak") shows the report in the
#    text window (captioned with the report's name); the report (CP1250,
#    CR LF) says the point "istnieje i nie można go zmodyfikować", and
#    Escape closes the text window. Nothing was written: the parcel and point files
#    are as they were but for their headers' change count.
# 5. A second copy of the exported file, the Y of the first point line of
#    its first block made 5.8e306 (beyond what the base's check takes), is
#    imported the same way (Alt+D, I, Alt+W, the file, Enter, the report's
#    name, Enter): the same question, the report names the coordinate out
#    of range and its line, and again nothing was written.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

# The import window's controls (x y w h, client area) in their Tab order:
# the two file lines, the four enabled boxes of "Modyfikacja punktów" (the
# justification's is disabled by the document window's setting, the
# document's while no documents are imported), "Importować operaty" (the
# set's survey-document base is open), the default feature (the move is
# disabled while "Współrzędnych punktu" is unticked) and stabilisation,
# the buttons.
pi_wnd_tab=("120 10 210 22" "338 8 94 25" "120 42 210 22" "338 40 94 25" "18 96 200 20" "224 96 200 20"
  "18 120 200 20" "224 120 200 20" "16 180 300 20" "262 240 40 22" "16 272 300 20" "136 306 94 25" "238 306 94 25"
  "338 306 94 25" "120 10 210 22")
pi_wnd_ok="136 306 94 25"
# The move's edit.
pi_displacement="262 208 100 22"

# --- 1. The parcels exported -----------------------------------------------------------

pi_export() {
  local file="$work/pi/Dzialki"
  export_all_parcels "$file" "$scratch/mkexamples-parcelimport.log"
  # The file to import: point 0012-11 of the first block (both lines, the
  # ring's first and its closing one) 5 m east.
  awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
       /^\r?$/ { first_done = 1 }
       !first_done && $1 == "0012-11" && NF >= 5 { $0 = sprintf("%20s%18.2f%18s%18.2f%18s", $1, $2 + 5, $3, $4 + 5, $5) substr($0, 93) }
       { print }' "$file" >"$work/pi/Zmienione"
  [ "$(grep -c -F "$(printf '%18.2f' "$(awk '{ sub(/\r$/, "") } $1 == "0012-11" && !seen { print $2 + 5; seen = 1 }' "$file")")" "$work/pi/Zmienione")" -ge 2 ] ||
    fail "the point 0012-11 was not moved in the file to import: $(head -n8 "$work/pi/Zmienione")"
  # The file with a coordinate out of range: the first point line (the
  # fourth line that is not empty) with the Y 5.8e306.
  awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
       /[^ ]/ { n++ }
       n == 4 && !done && NF >= 3 { $0 = sprintf("%20s%18s%18s", $1, $2, "5.8e306") substr($0, 57); done = 1 }
       { print }' "$file" >"$work/pi/Zakres"
  # (Read from the file itself: a reader that stops at its first match would
  # end a writer before it in a pipeline with a broken pipe.)
  pi_far_line=$(grep -m1 -F 5.8e306 "$work/pi/Zakres" | tr -d '\r' | sed 's/^ *//')
  [ -n "$pi_far_line" ] || fail "no coordinate 5.8e306 was put into the file to import: $(head -n5 "$work/pi/Zakres")"
}

# --- 2. The window, its Tab order, Escape -----------------------------------------------

pi_window() {
  open_parcel_import ""
  check_window_shows "$win" pi-wnd "the window \"Import działek\""
  tab_walk pi-tab "$pi_wnd_ok" "${pi_wnd_tab[@]}"
  key Escape
  window_gone "Import działek" "Escape in the import window"
}

# --- 3. A bad move ------------------------------------------------------------------------

pi_bad_value() {
  local n
  open_parcel_import " again"
  shot pi-unticked
  key alt+u
  shot pi-ticked
  n=$(control_differ pi-unticked pi-ticked $pi_displacement)
  [ "$n" -ge 20 ] || fail "ticking \"Współrzędnych punktu\" (Alt+U) did not enable the move ($n pixels changed)"
  pi_plain_before=$(plain_windows)
  key Return
  wait_for 100 find_plain_box "$pi_plain_before" || fail "Enter with an empty move showed no message"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the message cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" pi-bad-value "the message \"Nieprawidłowea wartość\""
  key Return
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "Enter left the message open"
  visible "Import działek" >/dev/null || fail "the import window closed with a bad move"
  take_window "Import działek" "after the message"
  key alt+u
}

# --- 4. The import and its report ----------------------------------------------------------

# Imports $1 from the window open in $win, the report named $2 (without
# its folder; its screenshots prefixed $3): the errors' question, "Tak",
# the report in the text window holding the line $4 (and, when given, a
# line matching the pattern $5), Escape; nothing written.
pi_import() {
  local report="$work/pi/$2" _ box="" editor="" file
  rm -rf "$scratch/pi-before"
  mkdir -p "$scratch/pi-before"
  for file in Dzialki.dat Dzialki.idx Polaczen.dat PunktDz.dat Punkty.dat; do
    cp "$work/dzialki/$file" "$scratch/pi-before/" || fail "the set has no dzialki/$file"
  done
  key alt+w
  key ctrl+a
  type_text "$1"
  key Return
  take_window "Raport o imporcie działek" "after OK in the import window"
  no_window "Import działek" || fail "OK left the import window open"
  key ctrl+a
  type_text "$report"
  key Return
  wait_past_operaty 300 visible "Import nie może zostać przeprowadzony" || true
  take_window "Import nie może zostać przeprowadzony" "after the import of $1"
  box=$win
  check_window_shows "$box" "$3-errors" "the question \"Wykryto błędy. Wyświetlić plik z raportem ?\""
  [ -s "$report" ] || fail "the import wrote no report $report"
  key Return
  take_window "$2" "after \"Tak\" to the report's question"
  editor=$win
  check_window_shows "$editor" "$3-report" "the report in the text window"
  # The report is CP1250 with CR LF.
  [ "$(grep -c $'\r$' "$report")" -eq "$(wc -l <"$report")" ] || fail "the report's lines do not end with CR LF"
  iconv -f CP1250 -t UTF-8 "$report" | tr -d '\r' | has -x -F "$4" ||
    fail "the report of $1 has no line \"$4\": $(iconv -f CP1250 -t UTF-8 "$report" | head -n3)"
  [ -z "${5:-}" ] || iconv -f CP1250 -t UTF-8 "$report" | tr -d '\r' | has -x -e "$5" ||
    fail "the report of $1 has no line like \"$5\": $(iconv -f CP1250 -t UTF-8 "$report" | head -n3)"
  key Escape
  window_gone "$2" "Escape in the text window"
  no_window "Import nie może zostać przeprowadzony" || fail "the question stays after the report"
  no_window Błąd || fail "the import ended with \"Błąd\""
  for file in Dzialki.dat Dzialki.idx Polaczen.dat PunktDz.dat Punkty.dat; do
    cmp -s -i 16 "$scratch/pi-before/$file" "$work/dzialki/$file" ||
      fail "the import of $1, which found errors, changed dzialki/$file"
  done
  ! compgen -G "$work/pi/*.im[1-6]" >/dev/null || fail "the import left temporary files: $(ls "$work/pi")"
}

check_parcel_import() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the parcel import is left out"; return 0; }
  open_fresh_set parcelimport
  map_origin
  pi_export
  pi_window
  pi_bad_value
  pi_import "$work/pi/Zmienione" ImpDzial.rap pi "Punkt 0012-11 istnieje i nie można go zmodyfikować"
  open_parcel_import " for the file with a coordinate out of range"
  pi_import "$work/pi/Zakres" ImpZakres.rap pi-far "Współrzędna poza dopuszczalnym zakresem" \
    "  Linia: $(printf '%s' "$pi_far_line" | sed 's/[].[*^$\\]/\\&/g')"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/pi-*.png "$work/pi"/* "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the parcel import"
}
extra_checks+=(check_parcel_import)
