# The object information window on a fresh example set, by the keyboard and
# the mouse:
# 1. F6 ("&Otwórz bazy z obiektami") opens the objects databases of the
#    view's catalogues "Ewidencja" and "Sytuacja" without a word (no
#    message shows).
# 2. "&Uaktywnij obiekt przez wskazanie" (Alt+O, N, U) and a click on the
#    pond's outline activate the pond (STAW 1, an area object without a
#    volume kind, with one attribute): its elements show highlighted.
# 3. "&Informacja o obiekcie" (Alt+O, N, I) opens "Informacja o obiekcie"
#    with the rows of such an object: the area row without the volume row
#    and one attribute row (the window's height says which rows show); Tab goes
#    from OK round the buttons in their order on screen.
# 4. "&Etykiety" (Alt+E) opens "Etykiety elementów obiektu" with one line,
#    the summed lengths of the pond's four arcs under their label code;
#    Enter closes it, Escape then closes the information window.
# 5. "Ua&ktywnij obiekt " (Alt+O, N, K) with "&Nazwa bazy:" Ewidencja,
#    "&Kod obiektu:" BUDYNEK, no base type and "&Identyfikator:" 1, and
#    Enter, activate the house of the catalogue "Ewidencja" (the view
#    zooms to it); "&Informacja o obiekcie" shows the rows of an area object
#    with a volume kind and two attributes (the window taller by the volume
#    row and the second attribute row); Escape closes it.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

oi_info="Informacja o obiekcie"
oi_labels="Etykiety elementów obiektu"
# The pond on the map as the set opens (the frame's coordinates): its
# southern tip, where two of its arcs meet, and a square about it.
oi_pond=(379 218)
oi_pond_box=(364 193 30 30)
# The client height of the information window of an area object without a
# volume kind, with one attribute row: nine rows, a gap, two measure rows,
# a gap, one attribute row, a gap and the buttons, with the margins.
oi_info_height=305
# The same of the house BUDYNEK 1: three measure rows (area, perimeter,
# volume) and two attribute rows.
oi_house_height=345
# The buttons of the information window (client x y w h), in Tab order
# from OK.
oi_buttons=("302 272 90 25" "8 272 90 25" "106 272 90 25" "204 272 90 25")

oi_open_databases() {
  local before
  before=$(plain_windows)
  key F6
  mouse_to 1000 300
  settled oi-opened
  ! find_plain_box "$before" || fail "F6 showed a message, although both catalogues have an objects database"
}

oi_activate_pond() {
  local n
  mouse_to 1000 300
  settled oi-before
  key alt+o n u
  sleep 0.5
  click_at "${oi_pond[@]}"
  mouse_to 1000 300
  settled oi-active
  n=$(differ oi-before oi-active "${oi_pond_box[@]}")
  [ "$n" -ge 20 ] || fail "the pond's outline was not highlighted by the pick ($n pixels changed)"
}

oi_info_window() {
  local h n
  key alt+o n i
  take_window "$oi_info" "from \"&Informacja o obiekcie\" with the pond active"
  check_window_shows "$win" oi-info "the window \"$oi_info\""
  h=$(timeout 5 xwininfo -id "$win" | sed -n 's/^ *Height: *//p')
  [ "$h" -eq "$oi_info_height" ] ||
    fail "\"$oi_info\" of the pond is $h high, not $oi_info_height (area and one attribute row)"
  tab_walk oi-tab "${oi_buttons[0]}" "${oi_buttons[@]}"
  # Tab once more comes back to OK, so that Escape below meets the window
  # as it opened.
  key Tab
  key alt+e
  take_window "$oi_labels" "from \"&Etykiety\""
  check_window_shows "$win" oi-labels "the window \"$oi_labels\""
  # One line: the first row of the list has text, the rest is empty.
  n=$(colours oi-labels "270x14+$((wx + 12))+$((wy + 10))")
  [ "$n" -ge 3 ] || fail "the first line of \"$oi_labels\" shows no text ($n colours)"
  n=$(colours oi-labels "270x150+$((wx + 12))+$((wy + 40))")
  [ "$n" -le 1 ] || fail "\"$oi_labels\" shows more than one line ($n colours below the first)"
  key Return
  window_gone "$oi_labels" "Enter"
  take_window "$oi_info" "after \"$oi_labels\" closed"
  key Escape
  window_gone "$oi_info" "Escape"
}

oi_house() {
  local h
  key alt+o n k
  take_window "Uaktywnij obiekt" "from \"Ua&ktywnij obiekt \""
  key alt+n ctrl+a
  type_text Ewidencja
  key alt+k ctrl+a
  type_text BUDYNEK
  key alt+t ctrl+a BackSpace
  key alt+i ctrl+a
  type_text 1
  key Return
  window_gone "Uaktywnij obiekt" "Enter in \"Uaktywnij obiekt\" with the house"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 300
  settled oi-house
  key alt+o n i
  take_window "$oi_info" "from \"&Informacja o obiekcie\" with the house active"
  check_window_shows "$win" oi-house-info "the window \"$oi_info\" of the house"
  h=$(timeout 5 xwininfo -id "$win" | sed -n 's/^ *Height: *//p')
  [ "$h" -eq "$oi_house_height" ] ||
    fail "\"$oi_info\" of the house is $h high, not $oi_house_height (area, volume and two attribute rows)"
  key Escape
  window_gone "$oi_info" "Escape in the house's information"
}

check_object_info() {
  open_fresh_set objinfo
  oi_open_databases
  oi_activate_pond
  oi_info_window
  oi_house
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/oi-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the object information"
}
extra_checks+=(check_object_info)
