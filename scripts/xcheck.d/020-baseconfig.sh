# The window "Konfiguracja baz" from the frame's "Konfiguracja &baz"
# (Alt+B, B), driven from the keyboard on a scratch profile without a
# database set: Home chooses the root "TOLVIKA" in the tree, whose panel
# shows beside it; "&Dodaj nową bazę" (Alt+D) adds a set and puts its name
# into editing; Ctrl+A and the typed name replace "Nowa baza", Enter ends
# the editing (and only that: the window stays), a second Enter is "Ok",
# which writes "baza.ini" and closes the window. The database chooser then
# lists the set: Down shows it in the chooser's list, which was empty, and
# Escape closes the chooser without opening it. Sourced by scripts/xcheck.

check_base_configuration() {
  local folder="$scratch/baseconf" window chooser n
  mkdir -p "$folder"
  work="$folder"
  start_frame
  key alt+b b
  wait_for 100 visible "Konfiguracja baz" || fail "\"Konfiguracja baz\" did not open from \"Konfiguracja &baz\""
  window=$(visible "Konfiguracja baz" | head -n1)
  timeout 10 xdotool windowactivate --sync "$window" || fail "the window \"Konfiguracja baz\" cannot be activated"
  sleep 0.5
  check_window_shows "$window" baseconf-open "the window \"Konfiguracja baz\""
  # Regions of the window, measured from its top left corner as differ
  # measures them from $map's.
  map=$window
  map_origin
  key Home
  shot baseconf-root
  # The root's panel beside the tree holds its two buttons.
  n=$(colours baseconf-root "376x80+$((ox + 256))+$((oy + 8))")
  [ "$n" -ge 4 ] || fail "choosing \"TOLVIKA\" shows no panel beside the tree ($n colours)"
  key alt+d
  sleep 0.3
  key ctrl+a
  type_text "Zachodnia"
  key Return
  sleep 0.3
  visible "Konfiguracja baz" >/dev/null || fail "Enter that ended the editing of the name closed the window"
  shot baseconf-named
  n=$(differ baseconf-root baseconf-named 8 8 240 100)
  [ "$n" -ge 100 ] || fail "the new set does not show in the tree ($n pixels changed)"
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Konfiguracja baz\$'" ||
    fail "\"Ok\" left the window \"Konfiguracja baz\" open"
  tr -d '\r' <"$folder/baza.ini" | grep -x -F "Zachodnia=Zachodnia" >/dev/null ||
    fail "baza.ini lacks the set renamed in place: $(tr '\r\n' '  ' <"$folder/baza.ini" 2>/dev/null)"
  tr -d '\r' <"$folder/baza.ini" | grep -x -F "Nowa baza=Nowa baza" >/dev/null &&
    fail "baza.ini keeps the set's first name"

  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+b o
  wait_for 100 visible "Wybór bazy" || fail "the database chooser did not open after \"Konfiguracja baz\""
  chooser=$(visible "Wybór bazy" | head -n1)
  timeout 10 xdotool windowactivate --sync "$chooser" || fail "the database chooser cannot be activated"
  sleep 0.5
  map=$chooser
  map_origin
  shot baseconf-chooser
  key Down
  shot baseconf-chosen
  n=$(differ baseconf-chooser baseconf-chosen 20 40 257 21)
  [ "$n" -ge 30 ] || fail "the database chooser does not list the new set ($n pixels changed in its list)"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Wybór bazy\$'" || fail "Escape left the chooser open"
  map=
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after \"Konfiguracja baz\""
  work="$scratch/work"
}

extra_checks+=(check_base_configuration)
