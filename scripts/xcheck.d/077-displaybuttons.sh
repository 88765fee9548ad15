# The display buttons of the point, parcel and contour toolbars on a fresh
# example set, by keyboard and mouse. "Pokaż &listwę" of "Lista
# &narzędziowa dla punktów" (Alt+U, N, L), of "&Lista narzędziowa dla
# działek" (Alt+D, L, L) and of "Lista narzędzi&owa dla konturów
# klasyfikacyjnych" (Alt+D, O, L) each show their toolbar in the docks.
# Each display button is then found where the docks change when its menu
# twin presses it, and pressed once with the mouse, which brings it back:
# for the points, the point numbers, the parcel numbers and the
# connections of the main base the map changes with the twin and with the
# click, and is drawn in full again as before; in the docks only the
# button changes, or with it the cursor-tool buttons right of it that
# follow the display (enabled or disabled with it). With every number and
# connection shown the menu twins of those tool buttons press them and
# start their tools, and pressed again end them. "Wybór z
# doda&tkowych baz przez wskazanie" and "Do&czytanie osnowy z dodatkowych
# baz" need extra bases, which the example set has not. "Doczytanie
# &osnowy przez wskazanie" (Alt+U, O) by two clicks reads the control
# network of a rectangle of the map, drawn over it. The set closes with its
# layer files as they were.
# Sourced by scripts/xcheck.

# The top docks of the frame, where the toolbars stand.
dbt_docks=(0 20 1000 105)

# The box (frame coordinates "left top right bottom") where the screenshots
# $1 and $2 differ inside the top docks: one button's size, or with $3
# "wide" a row of buttons (the first of them the pressed one).
dbt_changed_box() {
  local region="${dbt_docks[2]}x${dbt_docks[3]}+$((ox + dbt_docks[0]))+$((oy + dbt_docks[1]))" box
  # What was measured goes to the log when it is refused.
  box=$(change_box "$1" "$2" "$region" 2>"$scratch/box.err") ||
    { echo "dbt_changed_box $1 $2 in $region: convert failed: $(cat "$scratch/box.err")" >&2; return 1; }
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] &&
    [ "${BASH_REMATCH[1]}" -ge 8 ] && { [ "${BASH_REMATCH[1]}" -le 40 ] || [ "${3:-}" = wide ]; } ||
    { echo "dbt_changed_box $1 $2 in $region: the changed box is $box" >&2; return 1; }
  echo "$((dbt_docks[0] + BASH_REMATCH[3] - 1)) $((dbt_docks[1] + BASH_REMATCH[4] - 1))" \
    "$((dbt_docks[0] + BASH_REMATCH[3] + BASH_REMATCH[1] - 2)) $((dbt_docks[1] + BASH_REMATCH[4] + BASH_REMATCH[2] - 2))"
}

# A toolbar shown by the keys $2 of its menu item; $1 names it.
dbt_show_toolbar() {
  local n
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  # Measured each time: a frame maximized late may still be moving.
  map_origin
  mouse_to 1000 20
  settled "dbt-before-$1"
  key $2
  mouse_to 1000 20
  settled "dbt-shown-$1"
  n=$(differ "dbt-before-$1" "dbt-shown-$1" "${dbt_docks[@]}")
  [ "$n" -ge 200 ] || fail "\"Pokaż listwę\" ($2) showed no toolbar \"$1\" ($n pixels changed in the docks)"
}

# A full redraw of the map with the display unchanged: "Pokaż &całe numery
# punktów" (Alt+U, N, C) chosen again. Elements switched on are drawn over
# the picture as it is, above the layers drawn after them; a full redraw
# puts every layer in its order again.
dbt_full_redraw() {
  key alt+u n c
}

# One display button: $1 a name, $2 the keys of its twin, $3 the least
# number of map pixels the press changes (0: the map is not checked); $4
# "wide" when the press changes buttons right of it too. Without "wide"
# every pixel that changes in the docks lies in one button's box. The map
# is compared in full redraws before and after; the click itself changes it
# back by as many pixels as the twin did at least.
dbt_press() {
  local name=$1 keys=$2 least=$3 box bx by n map_region=(10 170 980 480)
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  # Measured each time: a frame maximized late may still be moving.
  map_origin
  [ "$least" -gt 0 ] && dbt_full_redraw
  mouse_to 1000 20
  settled "dbt-$name-before"
  key $keys
  mouse_to 1000 20
  settled "dbt-$name-twin"
  box=($(dbt_changed_box "dbt-$name-before" "dbt-$name-twin" "${4:-}")) ||
    fail "the twin of \"$name\" ($keys) changed no single button in the toolbars"
  if [ "$least" -gt 0 ]; then
    n=$(differ "dbt-$name-before" "dbt-$name-twin" "${map_region[@]}")
    [ "$n" -ge "$least" ] || fail "\"$name\" changed the map too little ($n pixels)"
  fi
  # The mouse on the button brings the state back.
  by=$(((box[1] + box[3]) / 2))
  bx=$(((box[0] + box[2]) / 2))
  [ "${4:-}" = wide ] && bx=$((box[0] + (box[3] - box[1]) / 2))
  click_at "$bx" "$by"
  mouse_to 1000 20
  settled "dbt-$name-click"
  if [ "$least" -gt 0 ]; then
    n=$(differ "dbt-$name-twin" "dbt-$name-click" "${map_region[@]}")
    [ "$n" -ge "$least" ] || fail "a click on \"$name\" changed the map too little ($n pixels)"
    dbt_full_redraw
    mouse_to 1000 20
    settled "dbt-$name-click"
  fi
  n=$(differ "dbt-$name-before" "dbt-$name-click" "${dbt_docks[@]}")
  [ "$n" -le 5 ] || fail "a click on \"$name\" did not bring the button back ($n pixels differ in the docks)"
  if [ "$least" -gt 0 ]; then
    n=$(differ "dbt-$name-before" "dbt-$name-click" "${map_region[@]}")
    [ "$n" -le 5 ] || fail "a click on \"$name\" did not bring the map back ($n pixels differ)"
  fi
}

# "Doczytanie &osnowy przez wskazanie" (Alt+U, O) with the point numbers
# shown: a click at one corner and a click at the other of a rectangle in
# the middle of the map read the control network there, which is drawn
# over the picture (from a full redraw, with the layers in their order).
dbt_read_osnowa() {
  local n
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  map_origin
  key alt+u n n
  dbt_full_redraw
  mouse_to 1000 20
  settled dbt-osnowa-before
  key alt+u o
  sleep 0.5
  click_at 400 300
  mouse_to 500 400
  mouse_to 600 500
  click_at 600 500
  sleep 1
  no_window "Błąd" || fail "reading the control network ended with \"Błąd\""
  mouse_to 1000 20
  settled dbt-osnowa-after
  n=$(differ dbt-osnowa-before dbt-osnowa-after 10 170 980 480)
  [ "$n" -ge 100 ] || fail "the rectangle of \"Doczytanie osnowy przez wskazanie\" changed the map too little ($n pixels)"
}

# The cursor-tool buttons that follow the display, by the keys of their
# menu twins ($@, each "name:keys"), with the display as the tools want it:
# each twin presses its enabled button (the docks change there) and starts
# its tool without a window; the twin again raises the button, and the
# docks and the map are as before.
dbt_tools_work() {
  local entry name keys n w
  for entry in "$@"; do
    name=${entry%%:*}
    keys=${entry#*:}
    timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
    sleep 0.3
    map_origin
    mouse_to 1000 20
    settled "dbt-tool-$name-before"
    key $keys
    mouse_to 1000 20
    settled "dbt-tool-$name-down"
    n=$(differ "dbt-tool-$name-before" "dbt-tool-$name-down" "${dbt_docks[@]}")
    [ "$n" -ge 10 ] || fail "the twin of the tool button \"$name\" ($keys) pressed no button ($n pixels): disabled"
    for w in $(timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
      [ "$w" = "$frame" ] || fail "the twin of \"$name\" ($keys) showed \"$(timeout 5 xdotool getwindowname "$w")\""
    done
    key $keys
    mouse_to 1000 20
    settled "dbt-tool-$name-after"
    n=$(differ "dbt-tool-$name-before" "dbt-tool-$name-after" "${dbt_docks[@]}")
    [ "$n" -le 5 ] || fail "the twin of the tool button \"$name\" ($keys) pressed again left the toolbars changed ($n pixels)"
    n=$(differ "dbt-tool-$name-before" "dbt-tool-$name-after" 10 170 980 480)
    [ "$n" -le 5 ] || fail "the tool of \"$name\" ($keys) ended left the map changed ($n pixels)"
  done
}

check_display_buttons() {
  open_fresh_set displaybuttons
  map_origin
  dbt_show_toolbar punkty "alt+u n l"
  dbt_show_toolbar dzialki "alt+d l l"
  dbt_show_toolbar kontury "alt+d o l"
  # The main base's points, numbers and connections on the map.
  # The point tools right of them follow the points and their numbers, the
  # parcel tools the connections and the parcel numbers.
  dbt_press punkty-stabilizowane "alt+u n s" 0 wide
  dbt_press numery-punktow "alt+u n n" 100 wide
  dbt_press numery-osnowy "alt+u n o" 0 wide
  dbt_press punkty "alt+u n p" 20 wide
  # Most connections lie under the lines of the example's layers.
  dbt_press polaczenia "alt+d l p" 5 wide
  dbt_press numery-dzialek "alt+d l n" 100 wide
  # The contour switches; the contour information right of the contours'
  # connections follows them.
  dbt_press polaczenia-konturow "alt+d o p" 0 wide
  dbt_press numery-konturow "alt+d o n" 0
  dbt_press punkty-konturow "alt+d o k" 0
  dbt_press numery-punktow-konturow "alt+d o y" 0
  # Every point, number and connection shown (the contours' connections
  # are as the set opens): each tool has what it points at, and works.
  key alt+u n n
  key alt+d l n
  dbt_tools_work InfoPoint:"alt+u n i" PointEdit:"alt+u n m" PointEditWsp:"alt+u n w" \
    AddPoint:"alt+u n d" MovePointName:"alt+u n z" InfoLot:"alt+d l i" MoveLotName:"alt+d l s" \
    InfoLand:"alt+d o i"
  key alt+d l n
  key alt+u n n
  dbt_read_osnowa
  close_set_unchanged "the display buttons"
}
extra_checks+=(check_display_buttons)
