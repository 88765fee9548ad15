# Point-number reservations on a fresh example set, by keyboard and mouse.
# The set has no reservation files; everything is written in its scratch
# copy. The program sees no print server, so its printer is a PDF file.
#
# 1. "&Rezerwacja punktów" of "P&unkty" (Alt+U, R) asks "Rezerwacja"
#    whether to make the missing files; "Tak" (Alt+T) makes them beside the
#    parcel base and opens the jobs window "Obsługa rezerwacji punktów
#    granicznych" with an empty list.
# 2. Insert opens "Utworzenie nowej rezerwacji": a number without its prefix
#    is refused ("Niepoprawny format jednej z liczb"; Enter, then Escape
#    closes the dialog, no row). The KERG number typed into
#    its four fields and the remark, Tab between them, Enter adds the job:
#    its row shows. A second job the same way, a row under the first.
# 3. The navigator's "Poszukaj elementu" (the mouse) opens "Szukaj
#    rezerwacji": the first job's number and Enter select its row again.
# 4. Space opens the points of that job, "Zarezerwowane punkty", with no
#    rows; Insert opens "Rezerwacja punktów": a number of the example set's
#    precinct and the count 5, Enter: five numbers in the grid and the
#    count label changed. Escape back: the job's row shows the count.
# 5. "&Lista zarezerwowanych punktów" (Alt+L) opens "Lista zarezerwowanych
#    punktów", Escape closes it.
# 6. The panel's "Ustawienia" (the mouse) opens "Ustawienia drukowania",
#    Escape closes it.
# 7. The panel's "Drukuj" (the mouse) asks for the PDF file ("Zapisz wydruk
#    jako"): the printout is written, titled "Wydruk rezerwacji punktów",
#    and its text holds the job's KERG line and the five reserved numbers
#    in three columns, row by row.
# Escape closes the jobs window; the reservation files are there, and the
# set closes with its layer files as they were.
# Sourced by scripts/xcheck.

# Places in the windows' client areas (x y, or x y width height). The jobs
# window: its grid at 8, 30 (621 x 279; on a screen of 96 dots per inch a
# title row and ten data rows of 19 from y 51), its navigator 10 under it
# (twelve buttons of 51, "Poszukaj elementu" the seventh), the panel of
# speed buttons (78 x 26, 80 apart: "Drukuj" the third, "Ustawienia" the
# fourth) 10 under that.
rs_jobs_grid=(10 51 615 190)
rs_jobs_first_row=(10 51 615 17)
rs_jobs_search=(339 331)
rs_print=(211 371)
rs_print_setup=(291 371)
# The points window of a job: its count label at 8, 8 and its grid at 8, 30
# (266 wide, data rows from y 51).
rs_points_count=(8 6 266 20)
rs_points_grid=(10 51 260 190)

# The KERG number of the jobs: prefix, number, year, item.
rs_job1=(GK 123 2026 5)
rs_job2=(GK 124 2026 1)
# The first number of the run and the numbers reserved (the example set's
# precinct has no points 5001 to 5005).
rs_from="0012-5001"
rs_numbers=(0012-5001 0012-5002 0012-5003 0012-5004 0012-5005)

rs_click() {
  timeout 5 xdotool mousemove "$((wx + $1))" "$((wy + $2))" click 1
  sleep 0.5
}
rs_jobs() { take_window "Obsługa rezerwacji punktów granicznych" "$1"; }
# Waits until the window $1 has gone ($2: after what).
rs_gone() {
  wait_for 100 no_window "$1" || fail "$2 left \"$1\" open"
  sleep 0.3
}
# Fills the KERG fields of the job dialog or the search dialog (the focus
# in the first field): $1 to $4; Tab to the next field.
rs_type_kerg() {
  key ctrl+a
  type_text "$1"
  key Tab ctrl+a
  type_text "$2"
  key Tab ctrl+a
  type_text "$3"
  key Tab ctrl+a
  type_text "$4"
}
# Adds the job $1..$4 with the remark $5 by Insert in the jobs window ($6
# names its screenshots).
rs_add_job() {
  key Insert
  take_window "Utworzenie nowej rezerwacji" "after Insert in the jobs window"
  check_window_shows "$win" "rs-job-dialog-$6" "the window \"Utworzenie nowej rezerwacji\""
  rs_type_kerg "$1" "$2" "$3" "$4"
  key Tab
  type_text "$5"
  shot "rs-job-typed-$6"
  key Return
  rs_gone "Utworzenie nowej rezerwacji" "Enter"
  rs_jobs "after a job was added"
}

# --- 1. The files made, the jobs window --------------------------------------------

rs_open() {
  key alt+u r
  take_window Rezerwacja "after \"&Rezerwacja punktów\" on a set without reservation files"
  check_window_shows "$win" rs-create "the question \"Rezerwacja\""
  key alt+t
  rs_gone Rezerwacja "\"Tak\""
  rs_jobs "after the reservation files were made"
  check_window_shows "$win" rs-jobs-empty "the window \"Obsługa rezerwacji punktów granicznych\""
  [ -n "$(find "$work" -iname 'rezkerg.dat' | head -n1)" ] || fail "\"Tak\" made no RezKERG.dat in the set"
  [ -n "$(find "$work" -iname 'rezpunkt.dat' | head -n1)" ] || fail "\"Tak\" made no RezPunkt.dat in the set"
}

# --- 2. Two jobs --------------------------------------------------------------------

# A job without its KERG prefix: Enter shows "Niepoprawny format jednej z
# liczb" and the dialog stays; Enter closes the message, Escape the dialog;
# no row is added.
rs_blank_prefix_refused() {
  local before n
  key Insert
  take_window "Utworzenie nowej rezerwacji" "after Insert in the jobs window"
  rs_type_kerg "" 12 2026 3
  before=$(plain_windows)
  key Return
  wait_for 100 find_plain_box "$before" || fail "a job without its KERG prefix was taken without a message"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the refusal cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" rs-blank-prefix "the refusal of a job without its KERG prefix"
  key Return
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "Enter left the refusal open"
  visible "Utworzenie nowej rezerwacji" >/dev/null || fail "the refusal closed \"Utworzenie nowej rezerwacji\""
  key Escape
  rs_gone "Utworzenie nowej rezerwacji" "Escape"
  rs_jobs "after a job without its prefix was refused"
  shot rs-jobs-refused
  n=$(window_differ rs-jobs-empty rs-jobs-refused "${rs_jobs_first_row[@]}")
  [ "$n" -lt 50 ] || fail "a row shows after the job without its prefix was refused ($n pixels changed)"
}

rs_jobs_added() {
  local n
  rs_blank_prefix_refused
  rs_add_job "${rs_job1[@]}" "Pomiar pierwszy" 1
  shot rs-jobs-one
  n=$(window_differ rs-jobs-empty rs-jobs-one "${rs_jobs_first_row[@]}")
  [ "$n" -ge 50 ] || fail "the job added does not show in the first row ($n pixels changed)"
  rs_add_job "${rs_job2[@]}" "Pomiar drugi" 2
  shot rs-jobs-two
  n=$(window_differ rs-jobs-one rs-jobs-two "${rs_jobs_grid[@]}")
  [ "$n" -ge 50 ] || fail "the second job does not show in the grid ($n pixels changed)"
}

# --- 3. The search ------------------------------------------------------------------

rs_search() {
  local n
  rs_click "${rs_jobs_search[@]}"
  take_window "Szukaj rezerwacji" "after \"Poszukaj elementu\" in the jobs window"
  check_window_shows "$win" rs-search "the window \"Szukaj rezerwacji\""
  rs_type_kerg "${rs_job1[@]}"
  key Return
  rs_gone "Szukaj rezerwacji" "Enter"
  if visible Błąd >/dev/null; then fail "the search did not find the first job"; fi
  rs_jobs "after the search"
  shot rs-jobs-found
  n=$(window_differ rs-jobs-two rs-jobs-found "${rs_jobs_grid[@]}")
  [ "$n" -ge 50 ] || fail "the search did not select the first job's row ($n pixels changed)"
}

# --- 4. The points of the job, a run reserved -----------------------------------------

rs_points() {
  local n
  key space
  take_window "Zarezerwowane punkty" "after Space on the first job"
  check_window_shows "$win" rs-points-empty "the window \"Zarezerwowane punkty\""
  key Insert
  take_window "Rezerwacja punktów" "after Insert in the points of the job"
  check_window_shows "$win" rs-add "the window \"Rezerwacja punktów\""
  key ctrl+a
  type_text "$rs_from"
  key Tab ctrl+a
  type_text 5
  shot rs-add-typed
  key Return
  rs_gone "Rezerwacja punktów" "Enter"
  if visible Błąd >/dev/null; then fail "reserving five numbers ended with \"Błąd\""; fi
  take_window "Zarezerwowane punkty" "after the numbers were reserved"
  shot rs-points-reserved
  n=$(window_differ rs-points-empty rs-points-reserved "${rs_points_count[@]}")
  [ "$n" -ge 10 ] || fail "the count label of the job's points did not change ($n pixels)"
  n=$(window_differ rs-points-empty rs-points-reserved "${rs_points_grid[@]}")
  [ "$n" -ge 200 ] || fail "the reserved numbers do not show in the grid ($n pixels changed)"
  key Escape
  rs_gone "Zarezerwowane punkty" "Escape"
  rs_jobs "after the points of the job"
  shot rs-jobs-counted
  n=$(window_differ rs-jobs-found rs-jobs-counted "${rs_jobs_grid[@]}")
  [ "$n" -ge 10 ] || fail "the job's row does not show its five points ($n pixels changed)"
}

# --- 5. The list of all reserved points -----------------------------------------------

rs_list() {
  key alt+l
  take_window "Lista zarezerwowanych punktów" "after \"&Lista zarezerwowanych punktów\""
  check_window_shows "$win" rs-list "the window \"Lista zarezerwowanych punktów\""
  key Escape
  rs_gone "Lista zarezerwowanych punktów" "Escape"
  rs_jobs "after the list of reserved points"
}

# --- 6. The print settings ------------------------------------------------------------

rs_print_settings() {
  rs_click "${rs_print_setup[@]}"
  take_window "Ustawienia drukowania" "after \"Zmień ustawienia drukowania\""
  check_window_shows "$win" rs-print-setup "the window \"Ustawienia drukowania\""
  key Escape
  rs_gone "Ustawienia drukowania" "Escape"
  rs_jobs "after the print settings"
}

# --- 7. The printout ------------------------------------------------------------------

rs_printout() {
  local pdf="$scratch/rezerwacja.pdf" text number
  rs_click "${rs_print[@]}"
  take_window "Zapisz wydruk jako" "after \"Drukuj listę punktów zarezerwowanych dla aktualnego KERG-u\""
  check_window_shows "$win" rs-save "the window \"Zapisz wydruk jako\""
  type_text "$pdf"
  key Return
  rs_gone "Zapisz wydruk jako" "Enter"
  wait_for 150 test -s "$pdf" || fail "the printout wrote no $pdf"
  wait_for 100 no_window "Drukowanie..." || fail "the printing window stays"
  if visible Błąd >/dev/null; then fail "the printout ended with \"Błąd\""; fi
  timeout 20 pdfinfo "$pdf" >"$scratch/rezerwacja.info" 2>&1 || fail "$pdf is no PDF file: $(cat "$scratch/rezerwacja.info")"
  grep -q '^Title: *Wydruk rezerwacji punktów$' "$scratch/rezerwacja.info" ||
    fail "the printout is not titled \"Wydruk rezerwacji punktów\": $(grep '^Title' "$scratch/rezerwacja.info")"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$pdf" "$XCHECK_KEEP/"; } || true
  # Line by line as laid out on the page, the blanks left aside (the prefix
  # is stored right-aligned in four characters).
  text=$(timeout 20 pdftotext -layout "$pdf" - 2>/dev/null | tr -d ' ') || fail "no text in $pdf"
  [[ "$text" == *"NrKERG:${rs_job1[0]}-${rs_job1[1]}/${rs_job1[2]}lp${rs_job1[3]}"* ]] ||
    fail "the printout lacks the line of the job's KERG number: $text"
  for number in "${rs_numbers[@]}"; do
    [[ "$text" == *"$number"* ]] || fail "the printout lacks the reserved number $number: $text"
  done
  # Three columns (the settings' default), filled row by row.
  [[ "$text" == *"${rs_numbers[0]}${rs_numbers[1]}${rs_numbers[2]}"$'\n'"${rs_numbers[3]}${rs_numbers[4]}"$'\n'* ]] ||
    fail "the printout does not fill three columns row by row: $text"
  rs_jobs "after the printout"
}

check_reservations() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the reservations are left out"; return 0; }
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set reservations
  unset CUPS_SERVER
  map_origin
  rs_open
  rs_jobs_added
  rs_search
  rs_points
  rs_list
  rs_print_settings
  rs_printout
  key Escape
  rs_gone "Obsługa rezerwacji punktów granicznych" "Escape"
  # The screenshots kept for a look when asked.
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/rs-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the reservations"
}
extra_checks+=(check_reservations)
