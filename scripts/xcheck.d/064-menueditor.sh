# The menu editor from the configuration window, on a fresh example set
# whose example menus are copied beside it (the editor writes the file, and
# examples/ must stay as it is). From the keyboard: Shift+F7, the
# visibility-menu page (the first of "Warstwy"), "Edy&tuj menu" (Alt+T)
# opens "Edycja menu: .../widocz.mnu" on the example visibility menu. A
# click of the test toolbar's first button ("Ewidencja") opens its submenu
# window below it and the "Podmenu" tab; "Nazw&a podmenu:" (Alt+A) renames
# the button, "&Dołącz" (Alt+D) opens the icon import window "Dołącz ikonę",
# which Escape closes. A click of the window's first row shows the item's
# definition page, where the item is renamed ("&Nazwa pozycji:", Alt+N).
# "&OK" (Alt+O): the editor writes the file and closes;
# the configuration's OK (Enter in "&Plik z menu:") reloads the user menus,
# and the menu toolbar at the bottom of the frame shows the new name. The
# file holds both names, the program ends with 0 and the set's layer files
# are as they were.
# Sourced by scripts/xcheck.

me_editor_window() {
  timeout 5 xdotool search --onlyvisible --name '^Edycja menu: .*widocz\.mnu$' | head -n1 | grep .
}
# As open_fresh_set, with the example menus copied into the set's folder
# "Menu" and named there by its tolvika.ini.
me_open_menu_set() {
  local set="$scratch/$1" examples
  [ -x "$builder" ] || fail "no example set builder beside the program"
  fresh_example_set "$set" "$scratch/mkexamples-$1.log" || fail "the example set was not built"
  for file in nk1l.lin nk1.sym litt.ch1 font.ch1; do cp -n "$set/$file" "$scratch/bin/" 2>/dev/null || true; done
  examples=$(cd "$(dirname "$0")/../examples/Menu" && pwd)
  mkdir -p "$set/Menu"
  cp "$examples/widocz.mnu" "$examples/aktywn.mnu" "$set/Menu/"
  printf '[Menu widoczno\x9cci]\r\n1=Przyk\xb3adowe menu widoczno\x9cci,%s/widocz.mnu\r\n[Menu aktywno\x9cci]\r\n1=Przyk\xb3adowe menu aktywno\x9cci,%s/aktywn.mnu\r\n' \
    "$set/Menu" "$set/Menu" >"$set/tolvika.ini"
  original=$(layer_sums "$set")
  work="$set"
  start_frame
  open_set Przyklad
}

check_menu_editor() {
  local n editor menu_file
  me_open_menu_set menuset
  menu_file="$work/Menu/widocz.mnu"
  mouse_to 1000 20
  settled me-frame-before
  open_settings
  key Home Down Down
  key Right Down
  key alt+t
  wait_for 100 me_editor_window || fail "\"Edytuj menu\" did not open the menu editor on widocz.mnu"
  editor=$(me_editor_window)
  timeout 10 xdotool windowactivate --sync "$editor" || fail "the menu editor cannot be activated"
  sleep 0.5
  check_window_shows "$editor" me-editor "the menu editor"
  # The test toolbar stands in the top dock below the tabs (31 + 240
  # pixels); its first button ("Ewidencja") right of the toolbar's handle.
  n=$(colours me-editor "$(timeout 5 xwininfo -id "$editor" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { printf "200x30+%d+%d", x, y + 272 }')")
  [ "$n" -ge 3 ] || fail "the editor's test toolbar shows no button ($n colours)"

  # The button's submenu window hangs below it, over the test area.
  timeout 5 xdotool mousemove --window "$editor" 40 285 click 1
  sleep 1
  shot me-submenu
  n=$(window_region_differ me-editor me-submenu "$editor" 10 298 150 100)
  [ "$n" -ge 300 ] || fail "no submenu window opened below the test button ($n pixels changed)"
  n=$(window_region_differ me-editor me-submenu "$editor" 0 31 600 240)
  [ "$n" -ge 200 ] || fail "the \"Podmenu\" tab did not show ($n pixels changed)"

  # The button renamed on "Podmenu"; the import window opened and closed.
  timeout 10 xdotool windowactivate --sync "$editor" || fail "the menu editor cannot be activated"
  sleep 0.3
  key alt+a ctrl+a
  type_text Zmienione
  key alt+d
  escape_menu_icon_window
  timeout 10 xdotool windowactivate --sync "$editor" || fail "the menu editor cannot be activated"
  sleep 0.3
  visible_other "Dołącz ikonę" >/dev/null && fail "Escape left \"Dołącz ikonę\" open"

  # The first row's definition; the item renamed there.
  shot me-before-row
  timeout 5 xdotool mousemove --window "$editor" 40 309 click 1
  sleep 1
  shot me-definition
  n=$(window_region_differ me-before-row me-definition "$editor" 0 31 600 240)
  [ "$n" -ge 500 ] || fail "the definition page did not show for the clicked row ($n pixels changed)"
  timeout 10 xdotool windowactivate --sync "$editor" || fail "the menu editor cannot be activated"
  sleep 0.3
  key alt+n ctrl+a
  type_text Pokaz_nowe
  sleep 0.3

  # OK: the editor writes the file and closes.
  key alt+o
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Edycja menu: '" || fail "OK left the menu editor open"
  iconv -f cp1250 -t utf-8 "$menu_file" | has "^Zmienione," || fail "the menu file lacks the new button name"
  iconv -f cp1250 -t utf-8 "$menu_file" | has "^Pokaz_nowe," || fail "the menu file lacks the new item name"
  visible Konfiguracja >/dev/null || fail "the configuration window closed with the menu editor"

  # The configuration's OK: the menus are reloaded, the bottom toolbar shows
  # the new name.
  timeout 10 xdotool windowactivate --sync "$window" || true
  sleep 0.3
  key alt+p Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Konfiguracja\$'" || fail "OK left the configuration open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled me-frame-after
  n=$(bottom_dock me-frame-before me-frame-after)
  [ "$n" -ge 30 ] || fail "the menu toolbar at the bottom does not show the new name ($n pixels changed)"
  close_map
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the menu editor"
  [ "$(layer_sums "$work")" = "$original" ] ||
    fail "the layer files changed in the menu editor's check"
  work="$scratch/work"
}
# "Dołącz ikonę" shows, Escape closes it.
escape_menu_icon_window() {
  local icon
  wait_for 100 visible "Dołącz ikonę" || fail "\"Dołącz\" did not open \"Dołącz ikonę\""
  icon=$(visible "Dołącz ikonę" | head -n1)
  timeout 10 xdotool windowactivate --sync "$icon" || fail "\"Dołącz ikonę\" cannot be activated"
  sleep 0.3
  check_window_shows "$icon" me-icon "the icon import window"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Dołącz ikonę\$'" || fail "Escape left \"Dołącz ikonę\" open"
}
extra_checks+=(check_menu_editor)
