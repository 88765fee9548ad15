# Loading parcels by a pointed rectangle, and point and parcel locks, on a
# fresh example set, by keyboard and mouse. "&Wybieranie działek" (Alt+D,
# Enter) empties the main group ("&Usuń wszystko", then OK): the parcels
# leave the map. "Wybór przez w&skazanie" (Alt+D, S) starts the rectangle
# tool: a click at one corner and a click at the other load the parcels of
# that rectangle, which show on the map again, within the area the whole
# base took and less of it. "&Zablokuj punkty..." of "P&unkty" (Alt+U, Z)
# opens the selection window for the points: emptied, the point 0012-1
# typed and taken with Enter, OK locks it, and the base's lock file holds
# that point alone for this workstation; "O&dblokuj punkty tego stanowiska"
# (Alt+U, D) releases it. "Zabloku&j działki..." of "&Działki" (Alt+D, J)
# and "Odblokuj działki te&go stanowiska" (Alt+D, G) do the same with the
# parcel 0012-101/1. No error shows; the set closes with its layer files as
# they were.
# Sourced by scripts/xcheck.

al_selection="Podaj numery punktów lub działek"
# The map inside the document window (frame coordinates).
al_map=(10 75 980 600)

# The box of the pixels that differ between the screenshots $1 and $2 in
# the frame's region ($3 to $6 as for map_ink): "left top right bottom" in
# frame coordinates.
al_change_box() {
  local region="${5}x${6}+$((ox + $3))+$((oy + $4))" box
  box=$(change_box "$1" "$2" "$region" 2>/dev/null) ||
    fail "the screenshots $1 and $2 cannot be compared"
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "nothing changed between $1 and $2 ($box)"
  echo "$(($3 + BASH_REMATCH[3] - 1)) $(($4 + BASH_REMATCH[4] - 1))" \
    "$(($3 + BASH_REMATCH[3] + BASH_REMATCH[1] - 2)) $(($4 + BASH_REMATCH[4] + BASH_REMATCH[2] - 2))"
}

# An unsigned number of $2 bytes (2 or 4) at offset $3 of the file $1.
al_uint() { od -A n -t "u$2" -j "$3" -N "$2" "$1" | tr -d ' '; }
# The names the lock file of the base folder $1 holds, over every slot:
# "P name" for a point, "L name" for a parcel, one a line, sorted.
al_locked() {
  local file="$1/tolvika.loc" slots size i off lots points j entry len
  [ -f "$file" ] || fail "the parcel base has no lock file"
  slots=$(al_uint "$file" 2 2)
  size=$(al_uint "$file" 4 4)
  for ((i = 0; i < slots; i++)); do
    off=$((9 + i * (11 + size)))
    lots=$(al_uint "$file" 4 $((off + 2)))
    points=$(al_uint "$file" 4 $((off + 6)))
    for ((j = 0; j < points && j < 100; j++)); do
      entry=$((off + 11 + j * 20))
      len=$(al_uint "$file" 1 "$entry")
      echo "P $(dd if="$file" bs=1 skip=$((entry + 1)) count="$len" 2>/dev/null)"
    done
    for ((j = 0; j < lots && j < 100; j++)); do
      entry=$((off + 11 + size - (lots - j) * 26))
      len=$(al_uint "$file" 1 "$entry")
      echo "L $(dd if="$file" bs=1 skip=$((entry + 1)) count="$len" 2>/dev/null)"
    done
  done | sort
}

# The selection window of a lock command ($1: how it was opened) emptied,
# the number $2 typed into its number field and taken (Enter: "Wybierz"),
# closed with OK.
al_choose_one() {
  local sel
  take_window "$al_selection" "from $1"
  sel=$win
  check_window_shows "$sel" "al-sel-${2//\//-}" "the selection window of $1"
  key alt+u
  sleep 0.5
  timeout 5 xdotool mousemove --window "$sel" 446 36 click 1
  sleep 0.3
  type_text "$2"
  key Return
  sleep 1
  no_window "Błąd" || fail "$2 was not found in the selection window of $1"
  timeout 5 xdotool mousemove --window "$sel" 285 433 click 1
  wait_for 100 no_window "$al_selection" || fail "OK left the selection window of $1 open"
  sleep 0.5
  no_window "Błąd" || fail "$1 ended with \"Błąd\""
  no_window "Blokada" || fail "$1 found $2 held already"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
}

# The main group emptied through "Wybieranie działek", then the parcels of
# a rectangle in the middle of the base loaded by "Wybór przez wskazanie".
al_area() {
  local n all x1 y1 x2 y2 numbers area
  mouse_to 1000 20
  settled al-all
  all=($(map_box al-all "${al_map[@]}"))
  key alt+d Return
  take_window "$al_selection" "from \"Wybieranie działek\" (Alt+D, Enter)"
  key alt+u
  sleep 0.5
  key alt+p shift+Tab shift+Tab shift+Tab Return
  wait_for 100 no_window "$al_selection" || fail "OK left the selection window open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled al-empty
  # The map's layers draw the boundaries too: the parcels' numbers go.
  n=$(differ al-all al-empty "${al_map[@]}")
  [ "$n" -ge 500 ] || fail "emptying the parcel group changed little on the map ($n pixels)"
  numbers=($(al_change_box al-all al-empty "${al_map[@]}"))

  # The middle third of the base, corner by corner.
  x1=$((all[0] + (all[2] - all[0]) / 3))
  y1=$((all[1] + (all[3] - all[1]) / 3))
  x2=$((all[0] + 2 * (all[2] - all[0]) / 3))
  y2=$((all[1] + 2 * (all[3] - all[1]) / 3))
  key alt+d s
  sleep 0.5
  click_at "$x1" "$y1"
  mouse_to $(((x1 + x2) / 2)) $(((y1 + y2) / 2))
  mouse_to "$x2" "$y2"
  click_at "$x2" "$y2"
  sleep 1
  no_window "Błąd" || fail "loading the rectangle's parcels ended with \"Błąd\""
  mouse_to 1000 20
  settled al-area
  n=$(differ al-empty al-area "${al_map[@]}")
  [ "$n" -ge 100 ] || fail "the rectangle of \"Wybór przez wskazanie\" loaded no parcels ($n pixels changed)"
  # The parcels touching the rectangle (their numbers and lines): inside
  # the base, about the rectangle's rows (a parcel strip runs across a
  # whole block), fewer rows than the numbers of the whole base took.
  area=($(al_change_box al-empty al-area "${al_map[@]}"))
  [ "${area[0]}" -ge "${all[0]}" ] && [ "${area[1]}" -ge "${all[1]}" ] &&
    [ "${area[2]}" -le "${all[2]}" ] && [ "${area[3]}" -le "${all[3]}" ] ||
    fail "the parcels of the rectangle show at ${area[*]}, outside the base (${all[*]})"
  [ "${area[1]}" -ge $((y1 - 40)) ] && [ "${area[3]}" -le $((y2 + 40)) ] ||
    fail "the parcels loaded (${area[*]}) reach far beyond the rectangle's rows $y1..$y2"
  [ $((area[3] - area[1])) -lt $((numbers[3] - numbers[1])) ] ||
    fail "the rectangle loaded the parcels of the whole base (${area[*]}, all ${numbers[*]})"
  # The tool ended: another click loads nothing more.
  click_at "$x1" "$y2"
  mouse_to 1000 20
  settled al-after
  n=$(differ al-area al-after "${al_map[@]}")
  [ "$n" -le 50 ] || fail "the rectangle tool went on after its rectangle ($n pixels changed)"
}

# A point and a parcel locked from the new items and released again.
al_locks() {
  local base="$work/dzialki" held
  [ -z "$(al_locked "$base")" ] || fail "the lock file holds names before anything was locked: $(al_locked "$base")"
  key alt+u z
  al_choose_one "\"Zablokuj punkty\" (Alt+U, Z)" 0012-1
  held=$(al_locked "$base")
  [ "$held" = "P 0012-1" ] || fail "\"Zablokuj punkty\" left the lock file with: ${held:-nothing}"
  key alt+u d
  sleep 1
  no_window "Błąd" || fail "\"Odblokuj punkty\" ended with \"Błąd\""
  held=$(al_locked "$base")
  [ -z "$held" ] || fail "\"Odblokuj punkty\" left in the lock file: $held"

  key alt+d j
  al_choose_one "\"Zablokuj działki\" (Alt+D, J)" 0012-101/1
  held=$(al_locked "$base")
  [ "$held" = "L 0012-101/1" ] || fail "\"Zablokuj działki\" left the lock file with: ${held:-nothing}"
  key alt+d g
  sleep 1
  no_window "Błąd" || fail "\"Odblokuj działki\" ended with \"Błąd\""
  held=$(al_locked "$base")
  [ -z "$held" ] || fail "\"Odblokuj działki\" left in the lock file: $held"
}

check_area_and_locks() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the area and lock commands are left out"; return 0; }
  open_fresh_set arealocks
  al_area
  al_locks
  close_set_unchanged "the area and lock commands"
}
extra_checks+=(check_area_and_locks)
