# Filter plug-ins and the dump to layers on a fresh example set, by
# keyboard and mouse. The tests' filter plug-ins "recfilter" (a record
# filter of parcels, "Filtr działek testowy") and "fillfilter" (a fill
# filter of layer elements, "Wypełnienie testowe") are copied into the
# folder "plugins" beside the program's copy; the environment tells the
# record filter to ask for the parcel number and refuse the divided parcels
# whose number ends in "/1", the fill filter to ask for the line layers alone.
# Nobody logs on (no users file): the user holds every right, the right to
# the filter plug-ins among them.
#
# 1. The parcels group's own numbers shown ("Wyświetl &numery działek",
#    Alt+D, L, N), "&Wybieranie działek" (Alt+D, Enter) opens "Podaj numery
#    punktów lub działek", Escape closes it; opened again, "&Usuń
#    wszystko" (Alt+U) and OK (three Shift+Tabs from the number, Enter)
#    empty the map of parcels; opened a third time, "*" typed and Enter
#    ("&Wybierz") load every parcel, OK. Opened a fourth time, emptied, its
#    filter list opened by the mouse holds the plug-in under "Bez filtru";
#    Down and Enter choose it, "*" and Enter load the base through it, OK:
#    the map shows parcels, but fewer than the load without the filter.
# 2. F4 opens "Eksplorator"; Home chooses the root and the panel's button
#    "Zaznacz elementy na warstwach" opens "Zaznaczanie elementów na
#    warstwach" with the focus on its filter list, which Alt+Down opens
#    with the fill plug-in in it; Down, Enter and Enter (OK) mark the
#    elements of the line layers in red; the same with "Bez filtru" marks
#    the texts too, so the map gets redder still. Escape in the window
#    closes it without marking.
# 3. "&Zrzut na warstwy" (Alt+D, Z) opens "Zrzut zaznaczonych działek na
#    warstwy"; Escape closes it. Opened again, a text sublayer chosen in its
#    tree takes the parcel numbers and a line sublayer the connections
#    (each choice shows in the panel under its button), "&Konfiguracja
#    symboli punktów" opens "Konfiguracja symboli punktów", where Down in
#    each of its six lists chooses a symbol and Enter (OK) closes it;
#    Enter (OK) dumps: the dumped numbers and lines show on the map, no
#    error box shows, and closing the set asks about both changed layers
#    ("Nie" to each: the files stay as they were).
# Skipped when the build has no test filter plug-ins.
# Sourced by scripts/xcheck.

filters_selection="Podaj numery punktów lub działek"
filters_marking="Zaznaczanie elementów na warstwach"
filters_dump="Zrzut zaznaczonych działek na warstwy"
filters_symbols="Konfiguracja symboli punktów"
# The map inside the document window (frame coordinates).
filters_map=(10 75 980 600)

# Waits for the window captioned $1 (opened by $2), activates it, checks
# that it shows (screenshot $3); the window in $win, its corner in wx, wy.
filters_window() {
  take_window "$1" "$2"
  check_window_shows "$win" "$3" "the window \"$1\""
}
# Waits until the window captioned $1 has gone ($2: what closed it).
filters_gone() {
  wait_for 100 no_window "$1" || fail "$2 left the window \"$1\" open"
  sleep 0.3
}
filters_no_error() {
  sleep 0.5
  no_window "Błąd" || fail "$1 ended with \"Błąd\""
  ended "$program_pid" && fail "the program ended with $1"
  return 0
}

# OK of the selection window from the keyboard: "&Podaj numer" (Alt+P) and
# three Shift+Tabs reach it.
filters_selection_ok() {
  key alt+p shift+Tab shift+Tab shift+Tab Return
  filters_gone "$filters_selection" "OK"
  activate_frame
}

# 1. The record filter in the selection window.

# "*" typed into the number field of the selection window $1 and taken
# with Enter ("&Wybierz"); $2 says how, for the messages.
filters_load_all() {
  timeout 5 xdotool mousemove --window "$1" 446 36 click 1
  sleep 0.3
  type_text "*"
  key Return
  sleep 1
  filters_no_error "loading \"*\"$2"
}
filters_record() {
  local empty unfiltered filtered passed refused n sel
  # The parcels group's own numbers shown ("Wyświetl &numery działek",
  # Alt+D, L, N): the loaded parcels show by them.
  key alt+d l n
  mouse_to 1000 20
  settled filters-all

  key alt+d Return
  filters_window "$filters_selection" "from \"Wybieranie działek\" (Alt+D, Enter)" filters-sel
  key Escape
  filters_gone "$filters_selection" "Escape"
  activate_frame

  # Emptied.
  key alt+d Return
  filters_window "$filters_selection" "again" filters-sel2
  key alt+u
  sleep 0.5
  filters_no_error "\"Usuń wszystko\""
  filters_selection_ok
  mouse_to 1000 20
  settled filters-empty
  empty=$(map_ink filters-empty "${filters_map[@]}")
  n=$(differ filters-all filters-empty "${filters_map[@]}")
  [ "$n" -ge 500 ] || fail "emptying the parcel group changed little on the map ($n pixels)"

  # Every parcel by "*" without a filter.
  key alt+d Return
  filters_window "$filters_selection" "a third time" filters-sel3
  filters_load_all "$win" " without a filter"
  filters_selection_ok
  mouse_to 1000 20
  settled filters-unfiltered
  unfiltered=$(map_ink filters-unfiltered "${filters_map[@]}")
  n=$(differ filters-empty filters-unfiltered "${filters_map[@]}")
  [ "$n" -ge 300 ] || fail "\"*\" without a filter loaded no parcels ($n pixels changed)"

  # Emptied again, the plug-in chosen in the filter list and "*" through it.
  key alt+d Return
  filters_window "$filters_selection" "a fourth time" filters-sel4
  sel=$win
  key alt+u
  sleep 0.5
  shot filters-list-closed
  # The filter list (346 + 0, 8 + 142 of the client area, 308 wide).
  timeout 5 xdotool mousemove --window "$sel" 496 160 click 1
  sleep 0.7
  shot filters-list-open
  n=$(window_differ filters-list-closed filters-list-open 346 172 308 60)
  [ "$n" -ge 100 ] || fail "the filter list of the selection window opened with no plug-in under \"Bez filtru\" ($n pixels)"
  key Down Return
  sleep 0.5
  filters_no_error "choosing the record filter"
  shot filters-chosen
  n=$(window_differ filters-list-closed filters-chosen 346 150 308 21)
  [ "$n" -ge 50 ] || fail "the filter list does not show the chosen plug-in ($n pixels)"
  filters_load_all "$sel" " through the filter"
  shot filters-loaded
  filters_selection_ok
  mouse_to 1000 20
  settled filters-filtered
  filtered=$(map_ink filters-filtered "${filters_map[@]}")
  # Against the empty group: what the filter let through; against the load
  # without it: what it refused.
  passed=$(differ filters-empty filters-filtered "${filters_map[@]}")
  refused=$(differ filters-unfiltered filters-filtered "${filters_map[@]}")
  [ "$passed" -ge 100 ] && [ "$filtered" -gt "$empty" ] ||
    fail "the load through the filter loaded no parcels ($passed pixels changed, ink $filtered, empty $empty)"
  [ "$refused" -ge 100 ] && [ "$filtered" -lt "$unfiltered" ] ||
    fail "the load through the filter shows as many parcels as without it ($refused pixels differ; ink $filtered, without the filter $unfiltered)"
  echo "xcheck: the map through the filter: $passed pixels more than empty, $refused fewer than without it (ink $empty, $filtered, $unfiltered)"
}

# 2. The fill filter in the layer marking window.
filters_open_panel() {
  activate_frame
  key F4
  wait_for 100 visible_other Eksplorator || fail "F4 did not open the layer panel"
  panel=$(visible_other Eksplorator | head -n1)
  timeout 10 xdotool windowmove --sync "$panel" 430 350 || true
  take_window Eksplorator "for F4"
  panel=$win
}
filters_close_panel() {
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  sleep 0.3
  key Escape
  wait_for 100 no_window Eksplorator || fail "Escape left the layer panel open"
  activate_frame
}
# Marks the map's elements with the item $1 (Down presses) of the filter
# list; $2 names the screenshots.
filters_mark() {
  local n
  filters_open_panel
  key Home
  panel_button 15
  filters_window "$filters_marking" "from \"Zaznacz elementy na warstwach\"" "$2-window"
  key alt+Down
  sleep 0.7
  shot "$2-list"
  n=$(window_differ "$2-window" "$2-list" 64 33 344 60)
  [ "$n" -ge 100 ] || fail "the filter list of \"$filters_marking\" opened with nothing under its first item ($n pixels)"
  key Home
  for _ in $(seq "$1"); do key Down; done
  key Return
  sleep 0.3
  key Return
  filters_gone "$filters_marking" "Enter (OK)"
  filters_no_error "marking with the filter list's item $1"
  filters_close_panel
  mouse_to 1000 20
  settled "$2"
}
filters_fill() {
  local before plugin plain n
  mouse_to 1000 20
  settled filters-unmarked
  before=$(colour_count filters-unmarked "${filters_map[@]}" '#FF0000')
  # Escape closes the window, nothing is marked.
  filters_open_panel
  key Home
  panel_button 15
  filters_window "$filters_marking" "from \"Zaznacz elementy na warstwach\"" filters-mark-escape
  key Escape
  filters_gone "$filters_marking" "Escape"
  filters_close_panel
  mouse_to 1000 20
  settled filters-mark-escaped
  n=$(colour_count filters-mark-escaped "${filters_map[@]}" '#FF0000')
  [ "$n" -le $((before + 20)) ] || fail "Escape in \"$filters_marking\" marked elements ($before red pixels before, $n after)"

  filters_mark 1 filters-marked-plugin
  plugin=$(colour_count filters-marked-plugin "${filters_map[@]}" '#FF0000')
  [ "$plugin" -ge $((before + 500)) ] ||
    fail "marking with the fill plug-in made the map no redder ($before red pixels before, $plugin after)"
  filters_mark 0 filters-marked-plain
  plain=$(colour_count filters-marked-plain "${filters_map[@]}" '#FF0000')
  [ "$plain" -ge $((plugin + 200)) ] ||
    fail "the fill plug-in marked as much as \"Bez filtru\" ($plugin red pixels, without the filter $plain)"
  echo "xcheck: red pixels: unmarked $before, with the fill plug-in $plugin, without a filter $plain"
}

# 3. The dump to layers. The rows of the dump window's tree (client
# coordinates: the tree at 8, 38, rows of 18 pixels from 48) with
# "Sytuacja" opened: 6 "0 granice" (GRANICE, the example's line layer of
# the previous format), 8 "0 Ulice", 9 "1 Symbole", 10 "2 Opisy" (OPISY, a
# text layer).
filters_row() { echo $((48 + 18 * $1)); }
# The panel under the choose button of target $1 (0 parcel numbers, 1 point
# numbers, 2 connections, 3 point symbols), as window_differ's region.
filters_target_panel() { echo 284 $((35 + 54 * $1)) 328 21; }
# The sublayer chosen in the tree taken by the choose button's keys $2 for
# the target $1; $3 names the screenshots.
filters_take_target() {
  local n
  shot "$3-before"
  key "$2"
  sleep 0.5
  shot "$3"
  n=$(window_differ "$3-before" "$3" $(filters_target_panel "$1"))
  [ "$n" -ge 30 ] || fail "\"$2\" in the dump window took no sublayer for the target $1 ($n pixels changed under its button)"
}
filters_dump() {
  local dialog n
  mouse_to 1000 20
  settled filters-before-dump
  key alt+d z
  filters_window "$filters_dump" "from \"Zrzut na warstwy\" (Alt+D, Z)" filters-dump-escape
  key Escape
  filters_gone "$filters_dump" "Escape"
  activate_frame

  key alt+d z
  filters_window "$filters_dump" "again" filters-dump-window
  dialog=$win
  # The catalogue "Sytuacja" opened whole; the parcel numbers on "2 Opisy"
  # by the keyboard.
  key Home Down asterisk
  sleep 0.5
  for _ in $(seq 9); do key Down; done
  filters_take_target 0 alt+d filters-dump-lots
  # The others by a click on their rows: the choose button took the focus.
  timeout 5 xdotool mousemove --window "$dialog" 100 "$(filters_row 8)" click 1
  sleep 0.3
  filters_take_target 1 alt+u filters-dump-points
  timeout 5 xdotool mousemove --window "$dialog" 100 "$(filters_row 6)" click 1
  sleep 0.3
  filters_take_target 2 alt+o filters-dump-connections
  timeout 5 xdotool mousemove --window "$dialog" 100 "$(filters_row 9)" click 1
  sleep 0.3
  filters_take_target 3 alt+s filters-dump-symbols

  # "Konfiguracja symboli punktów": Escape closes it; opened again, Down in
  # each of its six lists (Tab to the next) and Enter (OK).
  key alt+k
  filters_window "$filters_symbols" "from \"Konfiguracja symboli punktów\" (Alt+K)" filters-symbols-escape
  key Escape
  filters_gone "$filters_symbols" "Escape"
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the dump window cannot be activated"
  sleep 0.3
  key alt+k
  filters_window "$filters_symbols" "again" filters-symbols-window
  key Down Tab Down Tab Down Tab Down Tab Down Tab Down
  sleep 0.3
  shot filters-symbols-chosen
  n=$(window_differ filters-symbols-window filters-symbols-chosen 150 8 172 184)
  [ "$n" -ge 200 ] || fail "Down in the lists of \"$filters_symbols\" chose no other symbols ($n pixels)"
  key Return
  filters_gone "$filters_symbols" "Enter (OK)"
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the dump window cannot be activated"
  sleep 0.3
  shot filters-dump-ready
  key Return
  filters_gone "$filters_dump" "Enter (OK)"
  filters_no_error "the dump to layers"
  activate_frame
  mouse_to 1000 20
  settled filters-dumped
  n=$(differ filters-before-dump filters-dumped "${filters_map[@]}")
  [ "$n" -ge 1000 ] || fail "the dump to layers added little to the map ($n pixels changed)"
  echo "xcheck: the dump changed $n pixels of the map"
}

# Closes the set: the dump changed two layers (the text layer and the line
# layer), each asked about with "Potwierdź"; "Nie" (Alt+N) to each. The
# program ends with 0 and the layer files are as they were.
filters_close() {
  local asked=0 _
  activate_frame
  key alt+b z
  for _ in $(seq 6); do
    wait_for 50 visible "Potwierdź" || break
    timeout 10 xdotool windowactivate --sync "$(visible "Potwierdź" | head -n1)" >/dev/null 2>&1 || true
    sleep 0.3
    [ "$asked" -eq 0 ] && shot filters-save-question
    key alt+n
    asked=$((asked + 1))
    sleep 1
  done
  [ "$asked" -ge 2 ] || fail "closing the set after the dump asked about $asked changed layers, not about both targets"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the dump to layers"
  [ "$(layer_sums "$work")" = "$original" ] || fail "the layer files changed although nothing was saved"
  work="$scratch/work"
}

check_filter_plugins() {
  local dir plugin folder
  dir="$(dirname "$program")/filterplugins"
  if [ ! -f "$dir/recfilter.so" ] || [ ! -f "$dir/fillfilter.so" ]; then
    echo "xcheck: no test filter plug-ins in $dir, the filter plug-ins are not checked"
    return 0
  fi
  [ -x "$builder" ] || { echo "xcheck: no $builder, the filter plug-ins are not checked"; return 0; }
  folder="$scratch/bin/plugins"
  mkdir -p "$folder"
  for plugin in recfilter fillfilter; do cp "$dir/$plugin.so" "$folder/"; done
  export FILTERPLUGIN_recfilter_MASK=1 FILTERPLUGIN_recfilter_REFUSE="/1|" FILTERPLUGIN_fillfilter_MASK=0x40000000
  open_fresh_set filters
  unset FILTERPLUGIN_recfilter_MASK FILTERPLUGIN_recfilter_REFUSE FILTERPLUGIN_fillfilter_MASK
  map_origin
  filters_record
  filters_fill
  filters_dump
  filters_close
  rm -rf "$folder"
}
extra_checks+=(check_filter_plugins)
