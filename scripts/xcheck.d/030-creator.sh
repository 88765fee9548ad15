# The creator of a new database set, from the keyboard, on a scratch
# profile of its own (a folder without a database set): "Konfiguracja &baz"
# (Alt+B, B) opens the database-configuration window; Home chooses the root
# "TOLVIKA", whose panel holds "&Kreator nowej bazy" (Alt+K); the creator
# shows (checked on a screenshot) with the focus in the set's name: "Nowa",
# Tab, the data folder, Enter ("OK"). The three parts are made in the data
# folder: a parcel base in "Dzialki" (its six files and the point features
# "cechy.cnf"), a contour base in "Kontury" (its files and the land-use
# codes "Kody_U.ini") and the layer catalogue "Warstwy", holding the
# template layer of the folder "Warstwy" beside the program. "Ok" (Enter)
# of the window writes both new sets into "baza.ini".
# Sourced by scripts/xcheck, whose helpers it uses.

check_creator() {
  local creator config data
  work="$scratch/creator"
  ini="$work/tolvika.ini"
  data="$work/dane"
  mkdir -p "$work" "$scratch/bin/Warstwy"
  # The program folder's code tables and one template layer.
  cp "$(dirname "$0")/../examples/kody_u.wzr" "$(dirname "$0")/../examples/cechy.wzr" "$scratch/bin/"
  printf 'wzorcowa warstwa\r\n' >"$scratch/bin/Warstwy/WZOR"
  start_frame
  key alt+b b
  wait_for 100 visible "Konfiguracja baz" || fail "\"Konfiguracja baz\" did not open from the menu \"Baza\""
  config=$(visible "Konfiguracja baz" | head -n1)
  timeout 10 xdotool windowactivate --sync "$config" || fail "\"Konfiguracja baz\" cannot be activated"
  sleep 0.3
  key Home
  key alt+k
  wait_for 100 visible "Kreator nowej bazy" || fail "\"Kreator nowej bazy\" did not open from the root's panel"
  creator=$(visible "Kreator nowej bazy" | head -n1)
  timeout 10 xdotool windowactivate --sync "$creator" || fail "the creator cannot be activated"
  sleep 0.3
  check_window_shows "$creator" creator "the creator of a new database set"
  type_text Nowa
  key Tab
  type_text "$data"
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Kreator nowej bazy\$'" ||
    fail "Enter left the creator open"
  # The parts are made once the creator has gone, the template layer copied
  # last: a loaded machine may take seconds for the bases before it.
  wait_for 300 test -s "$data/Warstwy/WZOR" || true
  [ -d "$data/Warstwy" ] || fail "the creator made no catalogue folder $data/Warstwy"
  [ "$(cat "$data/Warstwy/WZOR" 2>/dev/null)" = "$(cat "$scratch/bin/Warstwy/WZOR")" ] ||
    fail "the template layer was not copied into the new catalogue"
  local base file
  for base in Dzialki Kontury; do
    for file in Dzialki.dat Dzialki.idx Punkty.dat Punkty.idx; do
      [ -s "$data/$base/$file" ] || fail "the creator made no $base/$file"
    done
    for file in Polaczen.dat PunktDz.dat; do
      [ -f "$data/$base/$file" ] || fail "the creator made no link file $base/$file"
    done
  done
  [ -s "$data/Dzialki/cechy.cnf" ] || fail "the parcel base lacks its point features cechy.cnf"
  [ -s "$data/Kontury/Kody_U.ini" ] || fail "the contour base lacks its land-use codes Kody_U.ini"
  visible "Konfiguracja baz" >/dev/null || fail "the configuration window closed with the creator"
  timeout 10 xdotool windowactivate --sync "$config" || fail "\"Konfiguracja baz\" cannot be activated again"
  sleep 0.3
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Konfiguracja baz\$'" ||
    fail "Enter (\"Ok\") left \"Konfiguracja baz\" open"
  tr -d '\r' <"$work/baza.ini" | has -x -F "[Nowa]" || fail "baza.ini lacks the new set: $(tr '\r\n' '  ' <"$work/baza.ini")"
  tr -d '\r' <"$work/baza.ini" | has -x -F "Kat1=$data/Warstwy" ||
    fail "baza.ini lacks the new catalogue: $(tr '\r\n' '  ' <"$work/baza.ini")"
  tr -d '\r' <"$work/baza.ini" | has -x -F "[Nowa - kontury]" ||
    fail "baza.ini lacks the contour base's set: $(tr '\r\n' '  ' <"$work/baza.ini")"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the creator"
}
extra_checks+=(check_creator)
