# A damaged parcel base, by keyboard. A fresh example set whose
# dzialki/Dzialki.dat is cut from 13,300 to 5,000 bytes (its parcels not
# loaded: the set starts without the example menus) is opened through the
# database chooser: "Uszkodzona baza działek" says so before anything else,
# and Enter closes it. "&Przęglądanie działek" (Alt+D, P) then shows the same
# message instead of "Przeglądarka działek", which does not open.
# "&Kontrola danych" (Alt+D, K) with "&Usuwanie problemów w bazie" (Alt+U)
# and Enter asks the backup question; "&Nie" (Alt+N) repairs the base:
# Dzialki.dat becomes whole records again and no message of damage shows.
# "&Przęglądanie działek" now opens "Przeglądarka działek", Escape closes
# it, and the set closes with its layer files as they were.
# Sourced by scripts/xcheck.

db_damaged="Uszkodzona baza działek"

# The message of damage shows (screenshot $1, after $2) and Enter closes it.
db_damage_message() {
  take_window "$db_damaged" "$2"
  check_window_shows "$win" "$1" "the message \"$db_damaged\""
  key Return
  window_gone "$db_damaged" "Enter in the message"
}

# Dzialki.dat of the set holds whole records.
db_whole_records() { [ $(($(stat -c %s "$work/dzialki/Dzialki.dat") % 133)) -eq 0 ]; }

check_damaged_base() {
  local set="$scratch/damagedbase" n before
  fresh_example_set "$set" "$scratch/mkexamples-damaged.log" || fail "the example set was not built"
  for file in nk1l.lin nk1.sym litt.ch1 font.ch1; do cp -n "$set/$file" "$scratch/bin/" 2>/dev/null || true; done
  [ "$(stat -c %s "$set/dzialki/Dzialki.dat")" -eq 13300 ] || fail "the example Dzialki.dat is not 13,300 bytes"
  truncate -s 5000 "$set/dzialki/Dzialki.dat" || fail "Dzialki.dat could not be cut"
  : >"$set/tolvika.ini"
  original=$(layer_sums "$set")
  work="$set"
  start_frame

  # Opened through the chooser: the message comes first.
  map=$frame
  map_origin
  key alt+b o
  take_window "Wybór bazy" "from \"Otwórz bazę\""
  key Down Return
  db_damage_message db-opened "when the set was opened"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.5

  # The parcel browser does not pretend to show the whole base.
  key alt+d p
  db_damage_message db-browser "instead of \"Przeglądarka działek\""
  no_window "Przeglądarka działek" || fail "\"Przeglądarka działek\" opened on the damaged base"

  # The repair.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+d k
  take_window "Kontrola danych" "from \"&Kontrola danych\""
  key alt+u
  shot db-control
  before=$(plain_windows)
  key Return
  window_gone "Kontrola danych" "Enter in \"Kontrola danych\""
  wait_for 100 find_plain_box "$before" || fail "the repair asked no backup question"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the backup question cannot be activated"
  sleep 0.3
  key alt+n
  wait_for 200 db_whole_records || fail "the repair left Dzialki.dat cut ($(stat -c %s "$work/dzialki/Dzialki.dat") bytes)"
  sleep 1
  no_window "$db_damaged" || fail "the repaired base is still called damaged"
  no_window Błąd || fail "the repair ended with \"Błąd\""

  # The browser opens on the repaired base.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+d p
  take_window "Przeglądarka działek" "after the repair"
  check_window_shows "$win" db-lots "the window \"Przeglądarka działek\""
  no_window "$db_damaged" || fail "the browser of the repaired base showed the damage message"
  key Escape
  window_gone "Przeglądarka działek" "Escape in the browser"
  n=$(stat -c %s "$work/dzialki/Dzialki.dat")
  [ "$n" -gt 133 ] || fail "the repair left no parcel ($n bytes)"
  close_set_unchanged "the damaged base"
}
extra_checks+=(check_damaged_base)
