# Object edits on a fresh example set, by the keyboard and the mouse. The
# program runs without a users file, so its user has every right, the
# right to modify objects among them.
# 1. F6 opens the objects databases; "Dodawanie o&biektów" (Alt+O, N, B)
#    opens "Dodaj obiekt", where "&Nazwa bazy:" Sytuacja and "&Kod
#    obiektu:" STAW and Enter start the closed-outline command of the area
#    code; a click inside the pond picks its outline (highlighted); the
#    right button's "Kasuj wybrane elementy" (Down, Enter) lets it go and a
#    second click takes it again.
# 2. The right button opens the area edit menu; its last item "Zapisz
#    obiekt" (Up, Enter) opens "Zapis obiektu", where "&ID:" 7 and Enter
#    save a second pond: the edit ends, the new pond stays active.
# 3. "Ua&ktywnij obiekt " with Sytuacja, STAW and identifier 7 finds it
#    without a word.
# 4. "E&dycja obiektów" (Alt+O, N, D) opens "Modyfikacja obiektu"; Enter
#    starts the edit; the right button's menu item "Przerwij edycje
#    obiektów" (Up, Up, Enter) ends it without saving: the pond's highlight
#    goes.
# 5. The new pond found again, "Usu&wanie obiektów" (Alt+O, N, W) asks
#    "Usunąć aktywny obiekt ?" and Enter deletes it: its highlight goes and
#    "Ua&ktywnij obiekt " with identifier 7 then shows a message.
# The program closes with the layer files as they were and the objects
# files written.
# Sourced by scripts/xcheck.

# Inside the pond (the frame's coordinates), above its southern tip, and
# a square about the tip where its arcs meet; once an object was found by
# "Uaktywnij obiekt" the view shows the pond zoomed, and a box about its
# western corner.
oe_inside=(379 200)
oe_pond_box=(364 193 30 30)
oe_zoomed_box=(290 360 70 70)


oe_find() {
  local before
  activate_frame
  before=$(plain_windows)
  key alt+o n k
  take_window "Uaktywnij obiekt" "from \"Ua&ktywnij obiekt \""
  key alt+n ctrl+a
  type_text Sytuacja
  key alt+k ctrl+a
  type_text STAW
  key alt+t ctrl+a BackSpace
  key alt+i ctrl+a
  type_text "$1"
  key Return
  sleep 1
  if [ "$2" = found ]; then
    ! find_plain_box "$before" || fail "\"Uaktywnij obiekt\" showed a message for STAW $1, which was saved"
    window_gone "Uaktywnij obiekt" "Enter in \"Uaktywnij obiekt\" with STAW $1"
  else
    wait_for 50 find_plain_box "$before" || fail "\"Uaktywnij obiekt\" found STAW $1, which was deleted"
    key Return
    sleep 0.5
    # The window may stay for another try; Escape closes it.
    if visible "Uaktywnij obiekt" >/dev/null 2>&1; then
      take_window "Uaktywnij obiekt" "after its message"
      key Escape
    fi
    window_gone "Uaktywnij obiekt" "the message of \"Uaktywnij obiekt\""
  fi
  activate_frame
}

# The right button's edit menu on the map, its item reached by the keys
# given, then Enter.
oe_menu() {
  timeout 5 xdotool mousemove --window "$map" 600 400 click 3
  sleep 0.5
  key "$@" Return
}

# A click inside the pond with the closed-outline command: its outline
# highlighted against the set as opened ($1 says what did it).
oe_pick_outline() {
  local n
  click_at "${oe_inside[@]}"
  mouse_to 1000 300
  settled oe-outline
  n=$(differ oe-opened oe-outline "${oe_pond_box[@]}")
  [ "$n" -ge 20 ] || fail "$1 did not pick its outline ($n pixels changed)"
}

oe_new_pond() {
  local n
  key F6
  mouse_to 1000 300
  settled oe-opened
  key alt+o n b
  take_window "Dodaj obiekt" "from \"Dodawanie o&biektów\""
  key alt+n ctrl+a
  type_text Sytuacja
  key alt+k ctrl+a
  type_text STAW
  key Return
  window_gone "Dodaj obiekt" "Enter in \"Dodaj obiekt\""
  activate_frame
  oe_pick_outline "a click inside the pond"
  # "Kasuj wybrane elementy", the menu's first item, lets the outline go;
  # a second click inside takes it again.
  oe_menu Down
  mouse_to 1000 300
  settled oe-cleared
  n=$(differ oe-opened oe-cleared "${oe_pond_box[@]}")
  [ "$n" -lt 20 ] || fail "\"Kasuj wybrane elementy\" left the outline highlighted ($n pixels changed)"
  oe_pick_outline "a click inside the pond after clearing"
  oe_menu Up
  take_window "Zapis obiektu" "from \"Zapisz obiekt\" of the right button's menu"
  check_window_shows "$win" oe-save "the window \"Zapis obiektu\""
  key alt+i ctrl+a
  type_text 7
  key Return
  window_gone "Zapis obiektu" "Enter in \"Zapis obiektu\""
  activate_frame
  mouse_to 1000 300
  settled oe-saved
  n=$(differ oe-opened oe-saved "${oe_pond_box[@]}")
  [ "$n" -ge 20 ] || fail "the saved pond is not shown active ($n pixels changed against the set as opened)"
}

oe_cancelled_edit() {
  local n
  oe_find 7 found
  mouse_to 1000 300
  settled oe-active
  key alt+o n d
  take_window "Modyfikacja obiektu" "from \"E&dycja obiektów\""
  key Return
  window_gone "Modyfikacja obiektu" "Enter in \"Modyfikacja obiektu\""
  activate_frame
  oe_menu Up Up
  mouse_to 1000 300
  settled oe-cancelled
  n=$(differ oe-active oe-cancelled "${oe_zoomed_box[@]}")
  [ "$n" -ge 20 ] || fail "\"Przerwij edycje obiektów\" left the pond highlighted ($n pixels changed)"
}

oe_delete() {
  local before n
  oe_find 7 found
  mouse_to 1000 300
  settled oe-found
  before=$(plain_windows)
  key alt+o n w
  wait_for 50 find_plain_box "$before" || fail "\"Usu&wanie obiektów\" asked nothing"
  key Return
  sleep 0.5
  activate_frame
  mouse_to 1000 300
  settled oe-deleted
  n=$(differ oe-found oe-deleted "${oe_zoomed_box[@]}")
  [ "$n" -ge 20 ] || fail "the deleted pond is still highlighted ($n pixels changed)"
  oe_find 7 gone
}

# The sums of the set's map files but the objects databases' (OBIEKTY.*,
# ELEMENTY.*), and of those alone.
oe_layer_sums() { layer_sums "$work" | grep -Ev '/(OBIEKTY|ELEMENTY)\.[^/]*$'; }
oe_object_sums() { layer_sums "$work" | grep -E '/(OBIEKTY|ELEMENTY)\.[^/]*$'; }

# The program closed: the layer files as they were, the objects files
# written.
oe_close() {
  activate_frame
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the object edits"
  [ "$(oe_layer_sums)" = "$oe_layers" ] || fail "the object edits changed the layer files"
  [ "$(oe_object_sums)" != "$oe_objects" ] || fail "the object edits left the objects files as they were"
  work="$scratch/work"
}

check_object_edit() {
  open_fresh_set objedit
  oe_layers=$(oe_layer_sums)
  oe_objects=$(oe_object_sums)
  oe_new_pond
  oe_cancelled_edit
  oe_delete
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/oe-*.png "$XCHECK_KEEP/"; } || true
  oe_close
}
extra_checks+=(check_object_edit)
