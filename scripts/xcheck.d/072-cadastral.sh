# The cadastral map view on a fresh example set, by keyboard and mouse.
# Opened, the set shows its main parcel base (the example visibility menu's
# auto-start entry loads it): with the catalogues "Ewidencja" and
# "Sytuacja" hidden in the layer panel "Eksplorator" the parcels still
# show. The panel's group "Główna baza" has the pages "Połączenia",
# "Punkty" and "Opisy", each of its sublayers one of them; hidden, the
# sublayer "Połączenia" takes the parcels' lines off the map, shown again it
# brings them back. "&Wybieranie działek" (Alt+D, Enter) opens the
# selection window "Podaj numery punktów lub działek": "&Usuń wszystko"
# empties the choice, a typed parcel number and Enter ("&Wybierz") take that
# parcel, "Ustawienia &kolorów" opens the colour window (its Tab order down
# the rows, Escape closes it), OK (three Shift+Tabs from the number) closes
# the window and the map shows that one parcel alone, inside the place the
# whole base took. "Transformacja współrzędnych" of the panel on the group
# writes a shifted copy of the base into a scratch folder. "Pokaż aktywny
# &operat" shows the toolbar "Aktywny operat" and hides it again. The set
# closes with the layer and base files as they were.
# Then a second set of the same "baza.ini" whose parcel base is of another
# record size: opening it says "Nieodpowiedni format plików bazy"; "Nowa
# &baza" of "&Działki" then asks about each file it would overwrite
# (Escape there makes nothing), opens "Tworzenie nowej bazy" (its Tab order
# top down; Escape makes nothing) and, confirmed with Enter, makes the new
# base, after which the parcel commands are enabled.
# Sourced by scripts/xcheck.

cad_selection="Podaj numery punktów lub działek"
# The map inside the document window (frame coordinates), and its part
# beside the layer panel moved to 430, 350 of the screen.
cad_map=(10 75 980 600)
cad_beside=(280 75 420 255)

# F4 opens the layer panel, moved to the lower right so that the map shows
# beside it; $panel is the panel, pwx, pwy its client corner.
cad_open_panel() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key F4
  wait_for 100 visible_other Eksplorator || fail "F4 did not open the layer panel"
  panel=$(visible_other Eksplorator | head -n1)
  timeout 10 xdotool windowmove --sync "$panel" 430 350 || true
  take_window Eksplorator "for F4"
  panel=$win
  pwx=$wx
  pwy=$wy
}
cad_close_panel() {
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  sleep 0.3
  key Escape
  wait_for 100 no_window Eksplorator || fail "Escape left the layer panel open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
}
# Pixels differing between the screenshots $1 and $2 in the panel's client
# region at x $3, y $4, $5 wide and $6 high.
cad_panel_differ() {
  local wx=$pwx wy=$pwy
  window_differ "$@"
}
# The panel's page tabs right of the first (a group's second and third
# pages), and the first tab alone.
cad_more_tabs() { echo "215x18+$((pwx + 350))+$((pwy + 52))"; }
cad_first_tab=(264 52 78 18)
# The screenshot $1 shows a group's pages in the panel.
cad_group_tabs() { [ "$(colours "$1" "$(cad_more_tabs)")" -ge 4 ]; }

# Takes the screenshot $1 again and again, for up to 10 s, until the
# command after it (which reads that screenshot) holds.
cad_shot_until() {
  local name=$1 _
  shift
  for _ in $(seq 20); do
    shot "$name"
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
# Whether the comparison (differ, window_differ, ... with its screenshots
# and region) counts 10 pixels or more (cad_changed), 5 or fewer
# (cad_same).
cad_changed() { [ "$("$@")" -ge 10 ]; }
cad_same() { [ "$("$@")" -le 5 ]; }

# Walks the Tab order of the window whose client corner is wx, wy from the
# control that has the focus: the places (x y w h) after the screenshot
# prefix $1 and the place $2 whose focus shows no change (a default
# button; "-" none), in the order Tab is to reach them. Each Tab must
# change the control it reaches and the one it leaves (but the first: a
# control focused as the window opens may show it only after a key).
cad_tab_walk() {
  local prefix=$1 quiet=$2 i n_next n_prev prev next _
  shift 2
  local places=("$@")
  shot "$prefix-0"
  for ((i = 1; i < ${#places[@]}; i++)); do
    key Tab
    next=(${places[i]})
    prev=(${places[i - 1]})
    for _ in $(seq 20); do
      shot "$prefix-$i"
      n_next=20
      n_prev=20
      [ "${places[i]}" = "$quiet" ] || n_next=$(control_differ "$prefix-$((i - 1))" "$prefix-$i" "${next[@]}")
      [ "$i" -eq 1 ] || [ "${places[i - 1]}" = "$quiet" ] ||
        n_prev=$(control_differ "$prefix-$((i - 1))" "$prefix-$i" "${prev[@]}")
      [ "$n_next" -ge 20 ] && [ "$n_prev" -ge 20 ] && break
      sleep 0.5
    done
    [ "$n_next" -ge 20 ] || fail "Tab $i did not reach the control at ${next[*]} in $prefix ($n_next pixels changed there)"
    [ "$n_prev" -ge 20 ] || fail "Tab $i did not leave the control at ${prev[*]} in $prefix ($n_prev pixels changed there)"
  done
}

# The sums of the data files of the parcel base in folder $1.
cad_base_sums() { (cd "$1" && md5sum Dzialki.idx Dzialki.dat Polaczen.dat Punkty.idx Punkty.dat PunktDz.dat 2>&1); }

# A visible window of the program other than the frame (the questions of
# "Nowa baza" have no caption of their own).
cad_other_window() {
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [ "$w" != "$frame" ] && { echo "$w"; return 0; }
  done
  return 1
}
# A window of the program other than the frame and other than $1.
cad_next_window() {
  local w
  w=$(cad_other_window) && [ "$w" != "$1" ]
}
# Waits for a question of the program other than the window $1 (none: any),
# activates it and keeps it in $question.
cad_take_question() {
  wait_for 100 cad_next_window "${1:-none}" || fail "$2"
  question=$(cad_other_window)
  timeout 10 xdotool windowactivate --sync "$question" || fail "the question cannot be activated"
  sleep 0.3
}

# 1 and 3: the parcels on the map, the layer panel's pages of the group
# and a sublayer hidden and shown.
cad_parcels_in_panel() {
  local n ink_all ink_parcels
  mouse_to 1000 20
  settled cad-opened
  cad_open_panel
  # In the tree (the groups closed): the catalogues found by their names,
  # each hidden with "&Widoczna" (Alt+W, which takes the focus; two Tabs
  # bring it back to the tree).
  key Home
  type_text Ewid
  key alt+w Tab Tab
  type_text Syt
  key alt+w Tab Tab
  mouse_to 1000 20
  settled cad-parcels
  n=$(differ cad-opened cad-parcels "${cad_beside[@]}")
  [ "$n" -ge 2000 ] || fail "hiding \"Ewidencja\" and \"Sytuacja\" in the layer panel changed little ($n pixels)"
  ink_all=$(map_ink cad-opened "${cad_beside[@]}")
  ink_parcels=$(map_ink cad-parcels "${cad_beside[@]}")
  [ "$ink_parcels" -ge 1000 ] && [ "$ink_parcels" -lt "$ink_all" ] ||
    fail "no parcels on the map once the catalogues are hidden ($ink_parcels pixels drawn, $ink_all with them)"

  # The group: its three pages in the tabs, and Ctrl+Tab (the focus on
  # the pages: Tab from the tree) walks three pages round.
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  sleep 0.3
  shot cad-root
  # The hatched areas' group "Szrafury" comes first, the rasters' "Rastry"
  # next, then "Główna baza".
  key Home Down Down Down
  cad_shot_until cad-group cad_changed cad_panel_differ cad-root cad-group 262 50 314 200 ||
    fail "choosing \"Główna baza\" in the tree changed no page of the panel"
  cad_group_tabs cad-group ||
    fail "the group \"Główna baza\" shows one page only ($(colours cad-group "$(cad_more_tabs)") colours right of its first tab)"
  key Tab
  shot cad-page-0
  local i
  for i in 1 2; do
    key ctrl+Tab
    cad_shot_until "cad-page-$i" cad_changed cad_panel_differ "cad-page-$((i - 1))" "cad-page-$i" 264 74 310 174 ||
      fail "Ctrl+Tab $i did not turn to another page of \"Główna baza\""
  done
  key ctrl+Tab
  cad_shot_until cad-page-3 cad_same cad_panel_differ cad-page-0 cad-page-3 262 50 314 200 ||
    fail "the third Ctrl+Tab did not come back to the first page: \"Główna baza\" has not three pages"

  # Each sublayer one page: "Połączenia", "Numery działek" (its texts'
  # page "Opisy") and "Punkty", three different tabs alone.
  key shift+Tab Right Down
  cad_shot_until cad-sub-connections cad_changed cad_panel_differ cad-group cad-sub-connections 262 50 314 22 ||
    fail "the sublayer \"Połączenia\" shows the group's tabs"
  key Down
  cad_shot_until cad-sub-numbers cad_changed cad_panel_differ cad-sub-connections cad-sub-numbers \
    "${cad_first_tab[@]}" || fail "\"Połączenia\" and \"Numery działek\" show the same page"
  key Down
  cad_shot_until cad-sub-points cad_changed cad_panel_differ cad-sub-numbers cad-sub-points "${cad_first_tab[@]}" ||
    fail "\"Numery działek\" and \"Punkty\" show the same page"
  local sub
  for sub in connections numbers points; do
    n=$(colours "cad-sub-$sub" "$(cad_more_tabs)")
    [ "$n" -le 3 ] || fail "the sublayer \"$sub\" of \"Główna baza\" shows more than one page ($n colours right of its tab)"
  done
  n=$(cad_panel_differ cad-sub-connections cad-sub-points "${cad_first_tab[@]}")
  [ "$n" -ge 20 ] || fail "\"Połączenia\" and \"Punkty\" show the same page ($n pixels)"

  # "Połączenia" hidden: the parcels' lines go; shown: they are back.
  key Up Up alt+w
  mouse_to 1000 20
  settled cad-no-connections
  n=$(differ cad-parcels cad-no-connections "${cad_beside[@]}")
  [ "$n" -ge 1000 ] || fail "hiding the sublayer \"Połączenia\" left the parcels' lines ($n pixels changed)"
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  sleep 0.3
  key alt+w
  mouse_to 1000 20
  settled cad-connections-back
  n=$(differ cad-parcels cad-connections-back "${cad_beside[@]}")
  [ "$n" -le 20 ] || fail "showing \"Połączenia\" again did not bring the parcels back as they were ($n pixels differ)"
  cad_close_panel
}

# 2: the selection window.
cad_selection_window() {
  local n sel swx swy all one
  mouse_to 1000 20
  settled cad-all
  all=($(map_box cad-all "${cad_map[@]}"))
  [ $((all[2] - all[0])) -ge 200 ] && [ $((all[3] - all[1])) -ge 300 ] ||
    fail "the parcels do not spread over the map (drawn in ${all[*]})"
  key alt+d Return
  take_window "$cad_selection" "from \"Wybieranie działek\" (Alt+D, Enter)"
  sel=$win
  swx=$wx
  swy=$wy
  check_window_shows "$sel" cad-sel "the selection window"
  # "Usuń wszystko": the counts of the choice and its history change.
  key alt+u
  cad_shot_until cad-sel-emptied cad_changed window_differ cad-sel cad-sel-emptied 176 86 162 34 ||
    fail "\"Usuń wszystko\" did not change the counts of the choice"
  # The number in "Podaj numer działki" (Alt+P), Enter: "Wybierz".
  key alt+p
  type_text 0012-101/1
  key Return
  cad_shot_until cad-sel-one cad_changed window_differ cad-sel-emptied cad-sel-one 176 86 162 34 ||
    fail "Enter after a parcel number did not take the parcel into the choice"
  no_window "Błąd" || fail "the parcel 0012-101/1 was not found"
  n=$(window_differ cad-sel-emptied cad-sel-one 8 146 330 266)
  [ "$n" -ge 10 ] || fail "the choice's history does not show the parcel taken ($n pixels)"

  # The colour window: Tab down the rows' "Zmień", OK (the default button)
  # and "Anuluj"; Escape closes it.
  key alt+k
  take_window "Ustawienia kolorów" "from \"Ustawienia kolorów\" (Alt+K)"
  check_window_shows "$win" cad-colours "the colour window"
  cad_tab_walk cad-colours-tab "60 160 75 25" "220 10 72 25" "220 46 72 25" "220 82 72 25" "220 118 72 25" \
    "60 160 75 25" "165 160 75 25"
  key Escape
  wait_for 100 no_window "Ustawienia kolorów" || fail "Escape left the colour window open"
  visible "$cad_selection" >/dev/null || fail "the selection window closed with the colour window"

  # OK: back from the number field past the history and "Pomoc".
  timeout 10 xdotool windowactivate --sync "$sel" || fail "the selection window cannot be activated"
  sleep 0.3
  wx=$swx
  wy=$swy
  key alt+p shift+Tab shift+Tab
  shot cad-sel-help
  key shift+Tab
  cad_shot_until cad-sel-ok cad_changed control_differ cad-sel-help cad-sel-ok 240 420 90 27 ||
    fail "three Shift+Tabs from the parcel number did not reach OK"
  key Return
  wait_for 100 no_window "$cad_selection" || fail "Enter on OK left the selection window open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled cad-one
  n=$(differ cad-all cad-one "${cad_map[@]}")
  [ "$n" -ge 2000 ] || fail "the map did not change after one parcel was chosen ($n pixels)"
  one=($(map_box cad-one "${cad_map[@]}"))
  [ $((one[2] - one[0])) -le 200 ] && [ $((one[3] - one[1])) -le 120 ] ||
    fail "more than one parcel shows after 0012-101/1 alone was chosen (drawn in ${one[*]})"
  [ "${one[0]}" -ge "${all[0]}" ] && [ "${one[1]}" -ge "${all[1]}" ] &&
    [ "${one[2]}" -le "${all[2]}" ] && [ "${one[3]}" -le "${all[3]}" ] ||
    fail "the parcel chosen shows at ${one[*]}, outside the base (${all[*]})"
}

# 4: "Transformacja współrzędnych" on the group, into a scratch folder.
cad_transform() {
  local target="$scratch/cadastral-moved" base="$work/dzialki" before n file
  mkdir -p "$target"
  before=$(cad_base_sums "$base")
  cad_open_panel
  key Home Down Down Down
  cad_shot_until cad-transform-group cad_group_tabs cad-transform-group ||
    fail "the group \"Główna baza\" cannot be chosen for the transformation"
  panel_button 19
  take_window Transformacja "from \"Transformacja współrzędnych\" on \"Główna baza\""
  check_window_shows "$win" cad-transform "the dialog \"Transformacja\""
  # a to f from a, by Tab; two Tabs more (past "Oblicz") reach the folder.
  local value
  for value in 1 0 100 0 1 50; do
    key ctrl+a
    type_text "$value"
    key Tab
  done
  key Tab
  shot cad-transform-dir
  key ctrl+a
  type_text "$target"
  cad_shot_until cad-transform-typed cad_changed control_differ cad-transform-dir cad-transform-typed 8 146 370 21 ||
    fail "two Tabs after f did not reach the folder of \"Transformacja\""
  key Return
  wait_for 300 no_window Transformacja || fail "Enter left \"Transformacja\" open"
  # The data files (the indexes are made when the copy is opened), each
  # as long as the base's.
  for file in Dzialki.dat Polaczen.dat Punkty.dat PunktDz.dat; do
    wait_for 300 test -e "$target/$file" || fail "the transformed base lacks $file"
  done
  wait_for 300 no_window "Transformacja współrzędnych" || fail "the transformation does not end"
  # The side files are copied once the data files are written, after the
  # progress window (which a quick transformation may never show): each
  # copy is renamed into place whole, so the wait ends at the last one.
  wait_for 300 cad_side_files_copied "$base" "$target" ||
    fail "the side files cechy.cnf and osnowy.cnf were not copied with the base"
  no_window "Błąd" || fail "the transformation of the parcel base ended with \"Błąd\""
  for file in Dzialki.dat Polaczen.dat Punkty.dat PunktDz.dat; do
    [ "$(stat -c %s "$target/$file")" = "$(stat -c %s "$base/$file")" ] ||
      fail "the transformed $file is not as long as the base's ($(stat -c %s "$target/$file") bytes)"
  done
  cmp -s "$target/Punkty.dat" "$base/Punkty.dat" && fail "the transformed points are where they were"
  [ "$(cad_base_sums "$base")" = "$before" ] || fail "the transformation changed the parcel base itself"
  cad_close_panel
}

# The side files of base $1 are in folder $2 as they are in the base.
cad_side_files_copied() {
  local file
  for file in cechy.cnf osnowy.cnf; do cmp -s "$2/$file" "$1/$file" || return 1; done
}

# 6: the toolbar "Aktywny operat" shown and hidden from "&Mapa",
# "&Listwy narzędziowe".
cad_active_operat() {
  local n
  mouse_to 1000 20
  settled cad-no-operat
  key alt+m l o
  mouse_to 1000 20
  settled cad-operat
  n=$(differ cad-no-operat cad-operat 0 48 300 22)
  [ "$n" -ge 200 ] || fail "\"Pokaż aktywny operat\" showed no toolbar under the first row ($n pixels)"
  n=$(colours cad-operat "240x18+$((ox + 4))+$((oy + 50))")
  [ "$n" -ge 3 ] || fail "the toolbar \"Aktywny operat\" shows no caption ($n colours)"
  key alt+m l o
  mouse_to 1000 20
  settled cad-operat-hidden
  n=$(differ cad-no-operat cad-operat-hidden 0 30 1000 650)
  [ "$n" -le 50 ] || fail "\"Pokaż aktywny operat\" again did not hide the toolbar ($n pixels)"
}

# 5: a set whose parcel base is of another record size, and "Nowa baza".
cad_new_base() {
  local set=$1 n question i
  # The second set, after "Przyklad" in the chooser's sorted list.
  sed -i 's/^\[baza\]\(\r\?\)$/[baza]\1\nZapas=Zapasowy obr\xeab bez bazy\1/' "$set/baza.ini"
  printf '\r\n[Zapas]\r\nKat1=mapa\\ewid\r\nKat1Nazwa=Ewidencja\r\nDzialki=nowa\\\r\n' >>"$set/baza.ini"
  mkdir -p "$set/nowa"
  head -c 512 /dev/zero | tr '\0' x >"$set/nowa/Dzialki.dat"
  cp "$set/nowa/Dzialki.dat" "$set/nowa/Punkty.dat"
  local garbage
  garbage=$(cd "$set/nowa" && md5sum Dzialki.dat Punkty.dat)
  work=$set
  start_frame
  map=$frame
  map_origin
  key alt+b o
  take_window "Wybór bazy" "for the second set"
  key End Return
  wait_for 100 no_window "Wybór bazy" || fail "Enter left the chooser open"
  take_window "Błąd przy otwieraniu bazy działek" "on the set whose parcel files are of another format"
  check_window_shows "$win" cad-format "the message of the parcel base's format"
  key Return
  wait_for 100 no_window "Błąd przy otwieraniu bazy działek" || fail "Enter left the message of the format open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled cad-nobase
  key alt+d
  cad_shot_until cad-menu-nobase cad_changed differ cad-nobase cad-menu-nobase 100 25 290 420 ||
    fail "Alt+D did not open the menu \"Działki\""
  key Escape Escape
  cad_shot_until cad-menu-closed cad_same differ cad-nobase cad-menu-closed 100 25 290 420 ||
    fail "Escape left the menu \"Działki\" open"

  # Escape to the first question makes nothing.
  key alt+d b
  cad_take_question "" "\"Nowa baza\" asked nothing about the files of the old base"
  check_window_shows "$question" cad-question "the question about the existing file"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --pid $program_pid | grep -vx $frame" ||
    fail "Escape left the question about the existing file open"
  sleep 1
  no_window "Tworzenie nowej bazy" || fail "Escape to the question went on to \"Tworzenie nowej bazy\""
  [ "$(cd "$set/nowa" && md5sum Dzialki.dat Punkty.dat)" = "$garbage" ] || fail "Escape to the question changed the files"

  # Enter to both questions opens the window; its Tab order top down;
  # Escape makes nothing.
  for i in 1 2; do
    timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
    sleep 0.3
    key alt+d b
    cad_take_question "" "\"Nowa baza\" asked nothing about Dzialki.dat"
    key Return
    cad_take_question "$question" "Enter to the question about Dzialki.dat did not ask about Punkty.dat"
    [ "$(timeout 5 xdotool getwindowname "$question")" != "Tworzenie nowej bazy" ] ||
      fail "\"Nowa baza\" asked about one existing file only"
    key Return
    take_window "Tworzenie nowej bazy" "after the questions of \"Nowa baza\""
    [ "$i" = 2 ] && break
    check_window_shows "$win" cad-newbase "the window \"Tworzenie nowej bazy\""
    cad_tab_walk cad-newbase-tab "64 206 75 25" "8 6 284 66" "8 80 284 20" "8 142 284 20" "64 206 75 25" \
      "161 206 75 25" "8 6 284 66"
    key Escape
    wait_for 100 no_window "Tworzenie nowej bazy" || fail "Escape left \"Tworzenie nowej bazy\" open"
    sleep 0.5
    [ ! -e "$set/nowa/Dzialki.idx" ] && [ "$(cd "$set/nowa" && md5sum Dzialki.dat Punkty.dat)" = "$garbage" ] ||
      fail "\"Tworzenie nowej bazy\" left with Escape wrote the base"
  done
  # Enter (OK) makes the base: its six files, the parcels of 133 bytes.
  key Return
  wait_for 100 no_window "Tworzenie nowej bazy" || fail "Enter left \"Tworzenie nowej bazy\" open"
  local file
  for file in Dzialki.idx Dzialki.dat Polaczen.dat Punkty.idx Punkty.dat PunktDz.dat; do
    wait_for 300 test -e "$set/nowa/$file" || fail "the new base lacks $file"
  done
  [ "$(od -A n -t u2 -j 12 -N 2 "$set/nowa/Dzialki.dat" | tr -d ' ')" = 133 ] ||
    fail "the new base's parcels file is not of the parcel records"
  sleep 1
  no_window "Błąd przy otwieraniu bazy działek" || fail "the new base could not be opened"
  # The parcel commands are enabled now: the menu looks other, and
  # "Wybieranie działek" opens its window (Escape closes it).
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled cad-base
  key alt+d
  cad_shot_until cad-menu-base cad_changed differ cad-base cad-menu-base 100 25 290 420 ||
    fail "Alt+D did not open the menu \"Działki\" on the new base"
  n=$(differ cad-menu-nobase cad-menu-base 100 25 290 420)
  [ "$n" -ge 500 ] || fail "the menu \"Działki\" did not change after the new base was made ($n pixels)"
  key Return
  take_window "$cad_selection" "on the new base"
  key Escape
  wait_for 100 no_window "$cad_selection" || fail "Escape left the selection window open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the new base"
  work="$scratch/work"
}

check_cadastral_view() {
  local set="$scratch/cadastral" base_before
  open_fresh_set cadastral
  base_before=$(cad_base_sums "$set/dzialki")
  cad_parcels_in_panel
  cad_selection_window
  cad_transform
  cad_active_operat
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  close_set_unchanged "the cadastral view"
  [ "$(cad_base_sums "$set/dzialki")" = "$base_before" ] || fail "viewing the parcels changed the parcel base"
  cad_new_base "$set"
}
extra_checks+=(check_cadastral_view)
