# The object commands for interface libraries, lists and the area transfer
# on a fresh example set, by the keyboard and the mouse. The tests'
# object-interface library (testplugins/objiface.so beside the program) is
# named for the base type WOD in the "PLIKI.TXT" of "Sytuacja" and logs
# its calls.
# 1. "Pokaż &listwę" (Alt+O, N, L) and F6; "Ua&ktywnij obiekt " (Alt+O, N,
#    K) with Sytuacja, STAW and 1 activates the pond.
# 2. The right button on SelectObject pops the menu of the ways of choosing
#    objects up; Down three times and Enter choose "Obszar": the window
#    "Wybór obiektów dla interfejsu" asks for the parameters (no code, the
#    base type WOD, and "Int&erfejsy:" Down takes the library "Obiekty",
#    Enter); then two
#    clicks on the map give the rectangle, the library is opened, handed
#    the pond and finished, and SelectObject shows the picture of the mode.
#    The next click of SelectObject goes straight to the rectangle tool
#    (no window); Escape ends it. Skipped when the build has no library.
# 3. "&Lista obiektów" (Alt+O, L): Sytuacja, STAW and a file of the
#    scratch folder, Enter: the file holds the pond's line.
# 4. "&Przeniesienie do obiektów" (Alt+O, P): Tab goes round its controls;
#    the area file "Obj.txt" written into the set by hand (the four walls
#    of the first house of BUDYNKI under the identifier G1), the outline
#    code BUDGOSP and Enter make the area object, which "Ua&ktywnij obiekt "
#    then finds without a word.
# The program closes with the layer files as they were and the objects
# files written.
# Sourced by scripts/xcheck.

ocmd_select="Wybór obiektów dla interfejsu"
ocmd_list="Lista obiektów"
ocmd_transfer="Przeniesienie do obiektów"
# "Przeniesienie do obiektów" (client area): its controls in their Tab
# order, OK the default button, and back to the first.
ocmd_transfer_tab=("140 8 160 22" "306 7 74 25" "140 40 240 22" "140 72 240 22" "140 104 240 22" "86 140 90 25"
  "184 140 90 25" "282 140 90 25" "140 8 160 22")
ocmd_transfer_ok="86 140 90 25"

ocmd_settled() {
  mouse_to 1000 300
  settled "$1"
}
# The objects toolbar: the second row of toolbars under the menu bar.
ocmd_toolbar_differ() { region_differ "$1" "$2" "1000x24+$ox+$((oy + 44))"; }

# The set prepared before the program starts: the library beside the set
# and the interface line of the water areas.
ocmd_prepare() {
  [ -n "$ocmd_library" ] || return 0
  cp "$ocmd_library" "$1/objiface.so"
  printf '"~WOD","%s",6\r\n' "$1/objiface.so" >"$1/mapa/sytuacja/PLIKI.TXT"
}

# "Uaktywnij obiekt" with the database $1, the code $2 and the identifier
# $3: found without a word.
ocmd_find() {
  local before
  activate_frame
  before=$(plain_windows)
  key alt+o n k
  take_window "Uaktywnij obiekt" "from \"Ua&ktywnij obiekt \""
  key alt+n ctrl+a
  type_text "$1"
  key alt+k ctrl+a
  type_text "$2"
  key alt+t ctrl+a BackSpace
  key alt+i ctrl+a
  type_text "$3"
  key Return
  sleep 1
  ! find_plain_box "$before" || fail "\"Uaktywnij obiekt\" showed a message for $2 $3"
  window_gone "Uaktywnij obiekt" "Enter in \"Uaktywnij obiekt\" with $2 $3"
  activate_frame
}

# --- 1. The toolbar, the databases and the pond -------------------------------------------

ocmd_open() {
  local box n
  activate_frame
  key alt+o n l
  ocmd_settled oc-toolbar
  key F6
  ocmd_settled oc-opened
  n=$(ocmd_toolbar_differ oc-toolbar oc-opened)
  [ "$n" -ge 100 ] || fail "F6 did not enable the objects toolbar's buttons ($n pixels changed)"
  # SelectObject is the toolbar's last button: the right end of what F6
  # enabled.
  box=$(change_box oc-toolbar oc-opened "1000x24+$ox+$((oy + 44))")
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "the objects toolbar's buttons cannot be found ($box)"
  ocmd_sel_x=$((BASH_REMATCH[1] + BASH_REMATCH[3] - 12))
  ocmd_sel_y=56
  ocmd_find Sytuacja STAW 1
}

# --- 2. Objects for the library by an area ------------------------------------------------

ocmd_select_area() {
  local n
  [ -n "$ocmd_library" ] || { echo "xcheck: no $ocmd_library_path, the selection for an interface library is left out"; return 0; }
  ocmd_settled oc-active
  timeout 5 xdotool mousemove --window "$map" "$ocmd_sel_x" "$ocmd_sel_y" click 3
  sleep 0.7
  shot oc-menu
  n=$(differ oc-active oc-menu "$((ocmd_sel_x - 200))" 60 400 200)
  [ "$n" -ge 300 ] || fail "the right button on SelectObject popped no menu up ($n pixels)"
  key Down Down Down Return
  take_window "$ocmd_select" "from \"Obszar\" of the menu"
  check_window_shows "$win" oc-params "the window \"$ocmd_select\""
  # The water areas by their base type, which has the library.
  key alt+k ctrl+a BackSpace
  key alt+t ctrl+a
  type_text WOD
  key alt+e Down
  shot oc-params-typed
  key Return
  window_gone "$ocmd_select" "Enter in \"$ocmd_select\""
  activate_frame
  [ ! -s "$ocmd_log" ] || ! grep -q '^objopen' "$ocmd_log" || fail "the library was opened before the rectangle was given"
  # Corners at the map's edges: the rectangle holds the whole pond.
  click_at 20 110
  click_at 985 668
  wait_for 50 grep -q '^objfinished' "$ocmd_log" || fail "the rectangle did not run the library: $(cat "$ocmd_log" 2>/dev/null)"
  grep -q '^objopen objiface ' "$ocmd_log" || fail "the library was not opened: $(cat "$ocmd_log")"
  grep -q '^objaction objiface .*STAW' "$ocmd_log" || fail "the library was not handed the pond: $(cat "$ocmd_log")"
  ocmd_settled oc-ran
  n=$(differ oc-active oc-ran "$((ocmd_sel_x - 10))" 46 22 22)
  [ "$n" -ge 10 ] || fail "SelectObject does not show the picture of \"Obszar\" ($n pixels changed)"

  # The next click goes straight to the rectangle tool.
  : >"$ocmd_log"
  timeout 5 xdotool mousemove --window "$map" "$ocmd_sel_x" "$ocmd_sel_y" click 1
  sleep 1
  no_window "$ocmd_select" || fail "a second click of SelectObject in \"Obszar\" asked for the parameters again"
  click_at 20 110
  click_at 985 668
  wait_for 50 grep -q '^objfinished' "$ocmd_log" || fail "the second rectangle did not run the library"
  key Escape
}

# --- 3. The object list -------------------------------------------------------------------

ocmd_object_list() {
  local file="$scratch/oc-lista.txt"
  activate_frame
  key alt+o l
  take_window "$ocmd_list" "from \"&Lista obiektów\""
  check_window_shows "$win" oc-list "the window \"$ocmd_list\""
  key alt+n ctrl+a
  type_text Sytuacja
  key alt+k ctrl+a
  type_text STAW
  key alt+t ctrl+a BackSpace
  key alt+i ctrl+a BackSpace
  key alt+w ctrl+a
  type_text "$file"
  shot oc-list-typed
  key Return
  window_gone "$ocmd_list" "Enter in \"$ocmd_list\""
  wait_for 50 test -s "$file" || fail "\"Lista obiektów\" wrote no file"
  [ "$(tr -d '\r' <"$file")" = "STAW        1                        " ] ||
    fail "\"Lista obiektów\" wrote $(od -c "$file" | head -n 3)"
}

# --- 4. The transfer of the area file -----------------------------------------------------

ocmd_transfer() {
  local walls file="$work/Obj.txt"
  walls=$("$builder" --lines "$work/mapa/ewid/BUDYNKI-.--l" | awk '$1 == 0 { print $2 }' | head -n 4) ||
    fail "the layer BUDYNKI cannot be read"
  [ "$(wc -l <<<"$walls")" -eq 4 ] || fail "BUDYNKI has no four walls for the area file"
  { printf 'Ewidencja\\BUDYNKI\r\nG1\r\n'; printf '%s\r\n' $walls; printf -- '-1\r\n-2\r\n'; } >"$file"
  activate_frame
  key alt+o p
  take_window "$ocmd_transfer" "from \"&Przeniesienie do obiektów\""
  check_window_shows "$win" oc-transfer "the window \"$ocmd_transfer\""
  tab_walk oc-transfer-tab "$ocmd_transfer_ok" "${ocmd_transfer_tab[@]}"
  # Escape leaves it without a word, and nothing is made.
  key Escape
  window_gone "$ocmd_transfer" "Escape in \"$ocmd_transfer\""
  activate_frame
  key alt+o p
  take_window "$ocmd_transfer" "the second time"
  key alt+w ctrl+a
  type_text "$file"
  key alt+o ctrl+a
  type_text BUDGOSP
  shot oc-transfer-typed
  key Return
  window_gone "$ocmd_transfer" "Enter in \"$ocmd_transfer\""
  activate_frame
  ocmd_find Ewidencja BUDGOSP G1
  ocmd_settled oc-transferred
}

ocmd_layer_sums() { layer_sums "$work" | grep -Ev '/(OBIEKTY|ELEMENTY)\.[^/]*$|/(PLIKI\.TXT|Obj\.txt|objiface\.so)$'; }
ocmd_object_sums() { layer_sums "$work" | grep -E '/(OBIEKTY|ELEMENTY)\.[^/]*$'; }

check_object_commands() {
  ocmd_library_path="$(dirname "$program")/testplugins/objiface.so"
  ocmd_library=""
  [ -f "$ocmd_library_path" ] && ocmd_library=$ocmd_library_path
  ocmd_log="$scratch/oc-library.log"
  : >"$ocmd_log"
  export TOLVIKA_TEST_PLUGIN_LOG="$ocmd_log"
  open_fresh_set objcmds "" ocmd_prepare
  unset TOLVIKA_TEST_PLUGIN_LOG
  map_origin
  ocmd_layers=$(ocmd_layer_sums)
  ocmd_objects=$(ocmd_object_sums)
  ocmd_open
  ocmd_select_area
  ocmd_object_list
  ocmd_transfer
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/oc-*.png "$XCHECK_KEEP/"; } || true
  activate_frame
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the object commands"
  [ "$(ocmd_layer_sums)" = "$ocmd_layers" ] || fail "the object commands changed the layer files"
  [ "$(ocmd_object_sums)" != "$ocmd_objects" ] || fail "the transfer left the objects files as they were"
  work="$scratch/work"
}
extra_checks+=(check_object_commands)
