# An existing object modified and a polyline's shape refused, on a fresh
# example set, by the keyboard and the mouse. The program runs without a
# users file, so its user has every right, the right to modify objects
# among them. Each object is found by "Ua&ktywnij obiekt " (Alt+O, N, K),
# from the whole map ("&Całość", Ctrl+F2), which shows the water main's
# strip, and "Powiększ &obszar" (Ctrl+F3 and two clicks) then zooms to the
# pond beside the houses of the road (the view of an object the same each
# time).
# 1. F6 opens the objects databases. A second pond on the pond's arcs:
#    "Dodawanie o&biektów" (Alt+O, N, B) with Sytuacja and STAW, a click
#    inside the pond, the right button's "Zapisz obiekt" (Up, Enter) and
#    "&ID:" 7 in "Zapis obiektu": two free objects now hold each arc.
# 2. The water network SIECWOD LIPOWA found and "E&dycja obiektów" (Alt+O,
#    N, D) with Enter in "Modyfikacja obiektu" start adding elements: a click
#    on a house's well takes it (highlighted). The right button's
#    "Dodawanie podobiektów" (Down, Down, Enter) and a click on an arc of the
#    pond open "Dodawanie podobiektów" with both ponds; Enter takes the one
#    chosen, its arcs highlighted. "Zapisz obiekt" (Up, Enter) and Enter in
#    "Zapis obiektu" save the network (identifier unchanged), active again
#    with the well and the pond among its parts.
# 3. The pipe WODOCIAG LIPOWA-1 (a polyline code) found and edited: a click
#    on a house's connection takes it, and "Zapisz obiekt" refuses in "Nie
#    można zapisać obiektu", the connection's free ends marked on the map;
#    Enter closes the message and "Przerwij edycje obiektów" (Up, Up,
#    Enter) ends the edit unsaved.
# The program closes with the layer files as they were and the objects
# files written.
# Sourced by scripts/xcheck.

# The map's points (the frame's coordinates) in the zoomed view of the
# network: inside the pond, on its north-eastern arc, on the ring of a
# well; in that of the pipe (whose strip is narrower): on a house's
# connection to the main. Boxes about the pond, the well and the
# connection with its ends.
omod_inside=(110 426)
omod_arc=(125 431)
omod_well=(723 147)
omod_link=(735 334)
omod_pond_box=(60 381 100 135)
omod_well_box=(708 132 30 30)
omod_link_box=(700 319 90 30)


# The object of Sytuacja with code $1 and identifier $2 found, the view
# zoomed to the pond and the houses; the screen kept as $3.
omod_find() {
  local before
  activate_frame
  # The whole map first: the object's extent is that of its elements the
  # view has loaded.
  key ctrl+F2
  sleep 0.5
  before=$(plain_windows)
  key alt+o n k
  take_window "Uaktywnij obiekt" "from \"Ua&ktywnij obiekt \""
  key alt+n ctrl+a
  type_text Sytuacja
  key alt+k ctrl+a
  type_text "$1"
  key alt+t ctrl+a BackSpace
  key alt+i ctrl+a
  type_text "$2"
  key Return
  sleep 1
  ! find_plain_box "$before" || fail "\"Uaktywnij obiekt\" showed a message for $1 $2"
  window_gone "Uaktywnij obiekt" "Enter in \"Uaktywnij obiekt\" with $1 $2"
  activate_frame
  key ctrl+F3
  sleep 0.5
  click_at 350 140
  mouse_to 440 180
  click_at 530 225
  mouse_to 1000 300
  settled "$3"
}

# The right button's edit menu on the map, its item reached by the keys
# given, then Enter.
omod_menu() {
  timeout 5 xdotool mousemove --window "$map" 600 400 click 3
  sleep 0.5
  key "$@" Return
}

# "E&dycja obiektów" of the active object, started by Enter in
# "Modyfikacja obiektu".
omod_edit() {
  key alt+o n d
  take_window "Modyfikacja obiektu" "from \"E&dycja obiektów\""
  key Return
  window_gone "Modyfikacja obiektu" "Enter in \"Modyfikacja obiektu\""
  activate_frame
}

# Fails naming $5 unless at least $4 pixels of the box $3 (x y w h) differ
# between the screenshots $1 and $2.
omod_changed() {
  local n box
  read -r -a box <<<"$3"
  n=$(differ "$1" "$2" "${box[@]}")
  [ "$n" -ge "$4" ] || fail "$5 ($n pixels changed)"
}

omod_second_pond() {
  key alt+o n b
  take_window "Dodaj obiekt" "from \"Dodawanie o&biektów\""
  key alt+n ctrl+a
  type_text Sytuacja
  key alt+k ctrl+a
  type_text STAW
  key Return
  window_gone "Dodaj obiekt" "Enter in \"Dodaj obiekt\""
  activate_frame
  click_at "${omod_inside[@]}"
  omod_menu Up
  take_window "Zapis obiektu" "from \"Zapisz obiekt\" of the new pond"
  key alt+i ctrl+a
  type_text 7
  key Return
  window_gone "Zapis obiektu" "Enter in \"Zapis obiektu\" of the new pond"
  activate_frame
  mouse_to 1000 300
  settled om-pond
  omod_changed om-network om-pond "${omod_pond_box[*]}" 20 "the second pond is not shown active"
}

omod_modify_network() {
  omod_find SIECWOD LIPOWA om-before
  omod_edit
  click_at "${omod_well[@]}"
  mouse_to 1000 300
  settled om-well
  omod_changed om-before om-well "${omod_well_box[*]}" 10 "a click on the well did not take it"
  omod_menu Down Down
  click_at "${omod_arc[@]}"
  take_window "Dodawanie podobiektów" "from a click on an arc held by both ponds"
  check_window_shows "$win" om-candidates "the window \"Dodawanie podobiektów\""
  key Return
  window_gone "Dodawanie podobiektów" "Enter in \"Dodawanie podobiektów\""
  activate_frame
  mouse_to 1000 300
  settled om-sub
  omod_changed om-well om-sub "${omod_pond_box[*]}" 20 "the chosen pond is not shown as a sub-object"
  omod_menu Up
  take_window "Zapis obiektu" "from \"Zapisz obiekt\" of the network"
  check_window_shows "$win" om-save "the window \"Zapis obiektu\" of the network"
  key Return
  window_gone "Zapis obiektu" "Enter in \"Zapis obiektu\" of the network"
  activate_frame
  # Active again as stored, the network shows the well and the pond it
  # holds now.
  mouse_to 1000 300
  settled om-saved
  omod_changed om-before om-saved "${omod_pond_box[*]}" 20 "the saved network does not hold the pond"
  omod_changed om-before om-saved "${omod_well_box[*]}" 10 "the saved network does not hold the well"
}

omod_refused_shape() {
  omod_find WODOCIAG LIPOWA-1 om-pipe
  omod_edit
  click_at "${omod_link[@]}"
  mouse_to 1000 300
  settled om-link
  omod_changed om-pipe om-link "${omod_link_box[*]}" 10 "a click on the connection did not take it"
  omod_menu Up
  take_window "Nie można zapisać obiektu" "from \"Zapisz obiekt\" of a pipe with a connection"
  check_window_shows "$win" om-refusal "the refusal of the pipe's shape"
  key Return
  window_gone "Nie można zapisać obiektu" "Enter in the refusal"
  activate_frame
  mouse_to 1000 300
  settled om-markers
  omod_changed om-link om-markers "${omod_link_box[*]}" 10 "the refusal marked no free end of the connection"
  omod_menu Up Up
  mouse_to 1000 300
  settled om-cancelled
  omod_changed om-link om-cancelled "${omod_link_box[*]}" 10 "\"Przerwij edycje obiektów\" left the connection highlighted"
}

# The sums of the set's map files but the objects databases' (OBIEKTY.*,
# ELEMENTY.*), and of those alone.
omod_layer_sums() { layer_sums "$work" | grep -Ev '/(OBIEKTY|ELEMENTY)\.[^/]*$'; }
omod_object_sums() { layer_sums "$work" | grep -E '/(OBIEKTY|ELEMENTY)\.[^/]*$'; }

check_object_modify() {
  local layers objects
  open_fresh_set objmodify
  layers=$(omod_layer_sums)
  objects=$(omod_object_sums)
  key F6
  omod_find SIECWOD LIPOWA om-network
  omod_second_pond
  omod_modify_network
  omod_refused_shape
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/om-*.png "$XCHECK_KEEP/"; } || true
  activate_frame
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the object modification"
  [ "$(omod_layer_sums)" = "$layers" ] || fail "the object modification changed the layer files"
  [ "$(omod_object_sums)" != "$objects" ] || fail "the object modification left the objects files as they were"
  work="$scratch/work"
}
extra_checks+=(check_object_modify)
