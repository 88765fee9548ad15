# The hatched-areas manager window "Szrafury" and the windows it opens, on a
# fresh example set with its fill directory "szrafury" ("Szrafury obrębu
# 0012"), by the mouse and the keys.
# 1. "&Mapa" > "S&zrafury" (Alt+M, Z) opens the manager over the map; its
#    list shows no set until one is loaded.
# 2. "[Pusta szrafura]" chosen in the source list by the mouse, Ctrl+1
#    (Add) asks for the title in "Nowa szrafura": the typed title makes a
#    row of the list, unsaved ("Edytowana" "tak").
# 3. Ctrl+3 (Save) opens "Zapisywanie szrafur": the typed title, the set
#    chosen in the list, OK and the file name in the save dialog write the
#    set into the example's fill directory.
# 4. The manager closed with Escape; the program closed and started again,
#    the set opened: the layer panel lists the new set under the fill
#    directory's group.
# The program closes without a question at the end, the layer files as they
# were.
# Sourced by scripts/xcheck.

# The example set's fill key put back at the head of the set's section in
# the set's folder $1 (scripts/xcheck keeps it aside for the other checks).
fw_fill_key() { sed -i "/^\[Przyklad\]/r $scratch/fill-key" "$1/baza.ini"; }

# The manager window opened from the menu, into $win with its client corner
# at wx, wy.
fw_open_manager() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+m z
  take_window Szrafury "from \"Mapa > Szrafury\""
}

# The client area of the manager (its list and buttons), compared between
# two shots.
fw_manager_differ() { window_differ "$1" "$2" 0 0 400 260; }

check_fill_windows() {
  local n manager file="$work/szrafury/moja.tvs"
  [ -x "$builder" ] || { echo "xcheck: no $builder, the hatched-area windows are left out"; return 0; }
  open_fresh_set fillwnd "" fw_fill_key
  file="$work/szrafury/moja.tvs"
  map_origin
  fw_open_manager
  manager=$win
  check_window_shows "$manager" fw-manager "the hatched-areas manager"

  # The source "[Pusta szrafura]" by the mouse: the drop-down list of the
  # sources, its second entry.
  timeout 5 xdotool mousemove --window "$manager" 150 18 click 1
  sleep 0.5
  key Down Return
  sleep 0.3
  shot fw-source
  key ctrl+1
  take_window "Nowa szrafura" "after Ctrl+1 with \"[Pusta szrafura]\""
  key ctrl+a
  type_text "Moja szrafura"
  key Return
  window_gone "Nowa szrafura" "Enter"
  take_window Szrafury "again after the new set"
  shot fw-added
  n=$(fw_manager_differ fw-source fw-added)
  [ "$n" -ge 50 ] || fail "the new set does not show in the manager's list ($n pixels changed)"

  # Saved through the save window into the fill directory.
  key ctrl+3
  take_window "Zapisywanie szrafur" "after Ctrl+3"
  shot fw-save
  key ctrl+a
  type_text "Moja szrafura"
  # The list of the sets: its first entry chosen by the mouse.
  timeout 5 xdotool mousemove --window "$win" 60 90 click 1
  sleep 0.3
  key Return
  take_window "Podaj nazwę nowego pliku ze szrafurą" "after OK of the save window"
  key ctrl+a
  type_text "$file"
  key Return
  window_gone "Podaj nazwę nowego pliku ze szrafurą" "Enter"
  wait_for 100 test -s "$file" || fail "the save window did not write $file"
  head -c 4 "$file" | grep -q TVS2 || fail "$file is no fill file"
  take_window Szrafury "after the save"
  key Escape
  window_gone Szrafury "Escape"

  close_set_unchanged "the hatched-area windows"
  # Started again: the saved set is listed under the fill directory's group.
  work="$scratch/fillwnd"
  original=$(layer_sums "$work")
  start_frame
  open_set Przyklad
  map_origin
  open_layer_panel 600 300
  key Home asterisk
  sleep 0.3
  choose_layer "$panel" "Moja"
  shot fw-panel
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/fw-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the hatched-area windows, started again"
}
extra_checks+=(check_fill_windows)
