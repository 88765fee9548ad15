# The hatched-areas manager window "Szrafury" and the windows it opens, on a
# fresh example set with its fill directory "szrafury" ("Szrafury obrębu
# 0012"), by the mouse and the keys; a screenshot region checked after each
# step.
# 1. "&Mapa" > "S&zrafury" (Alt+M, Z) opens the manager; "[Pusta szrafura]"
#    chosen in the source list by the mouse, Ctrl+1 (Add) asks for the
#    title in "Nowa szrafura": the typed title makes a row of the list.
# 2. Its edit button opens "Edycja szrafury Moja szrafura" (the manager
#    closes): "+" adds a colour (the colour dialog's HTML field, then the
#    description), the add-polygon button's menu (right button) takes "Z
#    warstw" and a click inside a parcel of the map asks for the area's
#    parameters ("inne", an identifier typed, OK): the parcel is filled in
#    the new colour.
# 3. The manager again, its legend button on the new set: the legend's find
#    button and a click on the filled parcel show "Szrafura: ..." as the
#    pointing tool's hint in the status line.
# 4. The manager again, Ctrl+3: "Zapisywanie szrafur" with the typed title
#    and the set chosen in its list writes the set into the fill directory
#    through the save dialog.
# 5. The program closed (no question: everything is saved) and started
#    again: the saved set is drawn from its directory, and the manager
#    lists it.
# Sourced by scripts/xcheck.

# The map of the frame (x y w h) and the parcel the check fills (a point
# inside it, frame coordinates); the colour given to the new set.
fw_view=(5 96 995 590)
fw_parcel=(370 432)
fw_colour=20C0F0
# Pixels of the new set's colour on the map of the screenshot $1.
fw_count() { colour_count "$1" "${fw_view[@]}" "$fw_colour"; }

# The client area of the manager (its list and buttons), compared between
# two shots.
fw_manager_differ() { window_differ "$1" "$2" 0 0 400 260; }

fw_new_set() {
  local n
  open_fill_manager
  check_window_shows "$win" fw-manager "the hatched-areas manager"
  shot fw-manager
  # The source "[Pusta szrafura]" by the mouse: the drop-down list of the
  # sources, its second entry.
  timeout 5 xdotool mousemove --window "$win" 150 18 click 1
  sleep 0.5
  key Down Return
  sleep 0.3
  shot fw-source
  n=$(fw_manager_differ fw-manager fw-source)
  [ "$n" -ge 50 ] || fail "choosing \"[Pusta szrafura]\" changed nothing in the manager ($n pixels)"
  key ctrl+1
  take_window "Nowa szrafura" "after Ctrl+1 with \"[Pusta szrafura]\""
  key ctrl+a
  type_text "Moja szrafura"
  key Return
  window_gone "Nowa szrafura" "Enter"
  take_window Szrafury "again after the new set"
  shot fw-added
  n=$(window_differ fw-source fw-added 0 64 400 150)
  [ "$n" -ge 50 ] || fail "the new set does not show in the manager's list ($n pixels changed)"
}

# The manager's button at $1, $2 (its client coordinates) opens the window
# captioned $3 ($4: which button) in its place: that window taken, moved
# beside the map and shot as $5.
fw_manager_opens() {
  timeout 5 xdotool mousemove --window "$win" "$1" "$2" click 1
  take_window "$3" "from the manager's $4"
  window_gone Szrafury "the $4"
  timeout 10 xdotool windowmove --sync "$win" 700 120 || true
  take_window "$3" "moved beside the map"
  shot "$5"
}

fw_edit() {
  local n edit="Edycja szrafury Moja szrafura"
  # The edit button (the eighth of the second row).
  fw_manager_opens 228 48 "$edit" "edit button" fw-edit
  # "+": the colour dialog, its HTML field, then the description.
  timeout 5 xdotool mousemove --window "$win" 16 16 click 1
  sleep 1
  key alt+h
  key ctrl+a
  type_text "#$fw_colour"
  key Return
  take_window "Dodawanie koloru" "after the colour dialog"
  type_text "Probny"
  key Return
  window_gone "Dodawanie koloru" "Enter"
  take_window "$edit" "after the colour was added"
  shot fw-colour
  n=$(window_differ fw-edit fw-colour 0 30 330 200)
  [ "$n" -ge 50 ] || fail "the new colour does not show in the edit window ($n pixels changed)"
  # The add-polygon button's menu: "Z warstw" puts the button down.
  timeout 5 xdotool mousemove --window "$win" 170 16 click 3
  sleep 0.5
  key Down Down Down Return
  sleep 0.5
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  map_origin
  settled fw-before-fill
  click_at "${fw_parcel[@]}"
  take_window "Parametry zaszrafurowanego obszaru" "after a click inside a parcel"
  shot fw-params
  # "inne", the third origin, and the identifier.
  timeout 5 xdotool mousemove --window "$win" 236 342 click 1
  sleep 0.3
  timeout 5 xdotool mousemove --window "$win" 360 378 click 1
  sleep 0.3
  key ctrl+a
  type_text "probna"
  key Return
  window_gone "Parametry zaszrafurowanego obszaru" "Enter"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled fw-filled
  n=$(fw_count fw-filled)
  [ "$n" -ge 300 ] || fail "the parcel is not filled in the new colour ($n pixels)"
  fw_filled=$n
  take_window "$edit" "after the polygon was added"
  key Escape
  window_gone "$edit" "Escape"
}

fw_legend() {
  local n legend="Kolory szrafury Moja szrafura"
  open_fill_manager
  fill_manager_row 3
  # The legend button (the seventh of the second row).
  fw_manager_opens 198 48 "$legend" "legend button" fw-legend
  # Find (the third button), then the filled parcel pointed: its hint.
  timeout 5 xdotool mousemove --window "$win" 66 14 click 1
  sleep 0.5
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to $((fw_parcel[0] + 30)) $((fw_parcel[1] - 30))
  settled fw-pointing
  click_at "${fw_parcel[@]}"
  sleep 1.5
  settled fw-found
  # "Szrafura: probna" in the status line.
  n=$(status_differs fw-pointing fw-found)
  [ "$n" -ge 30 ] || fail "the legend's hint shows nothing for the filled parcel ($n pixels changed)"
  key Escape
  take_window "$legend" "after the pick"
  key Escape
  window_gone "$legend" "Escape"
}

fw_save() {
  local n file=$1
  open_fill_manager
  key ctrl+3
  take_window "Zapisywanie szrafur" "after Ctrl+3"
  shot fw-save
  key ctrl+a
  type_text "Moja szrafura"
  # The list of the loaded sets, the new set last (the third).
  timeout 5 xdotool mousemove --window "$win" 60 107 click 1
  sleep 0.3
  shot fw-save-chosen
  n=$(window_differ fw-save fw-save-chosen 0 60 300 200)
  [ "$n" -ge 20 ] || fail "the set was not chosen in the save window ($n pixels)"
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
}

check_fill_windows() {
  local n file
  [ -x "$builder" ] || { echo "xcheck: no $builder, the hatched-area windows are left out"; return 0; }
  open_fresh_set fillwnd "" fill_key_back
  file="$work/szrafury/moja.tvs"
  map_origin
  fw_new_set
  fw_edit
  fw_legend
  fw_save "$file"
  close_set_unchanged "the hatched-area windows"

  # Started again: the saved set is drawn from its directory and listed.
  work="$scratch/fillwnd"
  original=$(layer_sums "$work")
  start_frame
  open_set Przyklad
  map_origin
  mouse_to 1000 20
  for _ in $(seq 20); do
    settled fw-again
    n=$(fw_count fw-again)
    [ "$n" -ge $((fw_filled / 2)) ] && break
    sleep 0.5
  done
  [ "$n" -ge $((fw_filled / 2)) ] || fail "the saved set is not drawn after the start ($n of $fw_filled pixels)"
  open_fill_manager
  shot fw-listed
  # Its row the third, among the two sets of the directory.
  n=$(map_ink fw-listed $((wx - ox + 4)) $((wy - oy + 140)) 196 14)
  [ "$n" -ge 20 ] || fail "the manager does not list the saved set after the start ($n pixels of text)"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/fw-*.png "$XCHECK_KEEP/"; } || true
  key alt+F4
  window_gone Szrafury "Alt+F4"
  close_set_unchanged "the hatched-area windows, started again"
}
extra_checks+=(check_fill_windows)
