# Marking objects, by the keyboard and the mouse, on a fresh example set
# whose objects database of "Sytuacja" names the tests' interface program
# (interfaces_fakeinterf beside the program) in "PLIKI.TXT" as the marking
# interface "Znacz" (kind 1), answering from a prepared file:
# 1. F6 opens the objects databases of "Ewidencja" and "Sytuacja".
# 2. "&Zaznaczanie obiektów" (Alt+O, N, Z) opens "Zaznaczanie obiektów";
#    Tab goes round its controls in their order on screen; "&Zmień" (Alt+Z)
#    opens the colour dialog "Kolor", Escape leaves it; "Tł&o" (Alt+O, by
#    the mouse) takes the background colour; "&Nazwa bazy:" Sytuacja,
#    "&Kod obiektu:" STAW, "&Identyfikator:" 1, "&Statystyka" (Alt+S) and
#    Enter mark the pond in the background colour (its outline vanishes)
#    and show the message "Statystyka" (one object, four lines), which
#    Enter closes.
# 3. "Zazna&czanie obiektów poprzez interfejs" (Alt+O, N, C) opens its
#    window with "Znacz" chosen; Enter runs the program, whose answer marks
#    the pond in red with the statistics on: the message "Statystyka"
#    shows, Enter closes it, and the pond's outline is red. The query and
#    answer files are gone once the program is done.
# 4. The same window closed by Escape runs nothing.
# The set closes with its layer files as they were (marking changes no
# file). Skipped when the build has no test programs.
# Sourced by scripts/xcheck.

om_caption="Zaznaczanie obiektów"
om_int_caption="Zaznaczanie obiektów poprzez interfejs"
# The pond on the map as the set opens (the frame's coordinates): a square
# about its southern tip, where two of its arcs meet.
om_pond_box=(364 193 30 30)
# The controls of "Zaznaczanie obiektów" (client x y w h) in Tab order from
# "&Nazwa bazy:"; "Ok", the default button, shows no change of focus.
om_ok="120 272 90 25"
om_tab=("120 8 200 22" "120 40 200 22" "120 72 200 22" "120 104 200 22" "166 136 80 25" "250 136 80 25"
  "338 136 90 25" "120 168 126 25" "250 168 178 25" "8 204 180 20" "250 204 150 20" "120 236 308 22"
  "$om_ok" "220 272 90 25")

# "PLIKI.TXT" beside the objects database of "Sytuacja" of the set in
# folder $1.
om_interfaces() {
  printf '"Znacz","%s",1,0,1,1,,,\r\n' "$om_fake" >"$1/mapa/sytuacja/PLIKI.TXT"
}

om_queries() { awk '$1 == "start" { print $3 }' "$om_log" 2>/dev/null; }
om_started() { [ "$(om_queries | wc -l)" -ge "$1" ]; }
om_gone() {
  local q
  for q in $(om_queries); do [ ! -e "$q" ] || return 1; done
}

# The document's "&Obiekty", "Lista &narzędziowa" and the item of key $1.
om_menu() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+o n "$1"
}

# Waits for the message "Statystyka", checks that it shows and closes it
# with Enter.
om_statistics() {
  take_window Statystyka "$1"
  check_window_shows "$win" "$2" "the message \"Statystyka\" $1"
  key Return
  window_gone Statystyka "Enter in the message \"Statystyka\""
}

om_mark_window() {
  local n
  mouse_to 1000 300
  settled om-before
  om_menu z
  take_window "$om_caption" "from \"&Zaznaczanie obiektów\""
  check_window_shows "$win" om-window "\"$om_caption\""
  tab_walk om-tab "$om_ok" "${om_tab[@]}"
  key Tab
  # The colour dialog opens and cancels.
  key alt+z
  take_window Kolor "from \"&Zmień\""
  check_window_shows "$win" om-colour "the colour dialog"
  key Escape
  window_gone Kolor "Escape in the colour dialog"
  take_window "$om_caption" "after the colour dialog"
  # "Tł&o" by the mouse: the swatch takes the background colour.
  shot om-swatch-before
  timeout 5 xdotool mousemove --window "$win" 290 148 click 1
  sleep 0.5
  shot om-swatch-after
  n=$(window_region_differ om-swatch-before om-swatch-after "$win" 122 138 36 21)
  [ "$n" -ge 100 ] || fail "\"Tł&o\" did not change the colour swatch ($n pixels changed)"
  key alt+n ctrl+a
  type_text Sytuacja
  key alt+k ctrl+a
  type_text STAW
  key alt+t ctrl+a BackSpace
  key alt+i ctrl+a
  type_text 1
  key alt+s
  check_window_shows "$win" om-filled "\"$om_caption\" filled in"
  key Return
  om_statistics "after \"Ok\" with \"&Statystyka\"" om-statistics
  window_gone "$om_caption" "Enter in \"$om_caption\""
  mouse_to 1000 300
  settled om-marked
  n=$(differ om-before om-marked "${om_pond_box[@]}")
  [ "$n" -ge 20 ] || fail "the pond was not marked in the background colour ($n pixels changed)"
}

om_interface_marking() {
  local n
  printf '0 4\r\nSTAW\r\nPALETA20=255,0,0\r\nSTATYSTYKA=1\r\n**\r\n1 0 20\r\n1\r\n**\r\n' >"$om_answer"
  om_menu c
  take_window "$om_int_caption" "from \"Zazna&czanie obiektów poprzez interfejs\""
  check_window_shows "$win" om-int-window "\"$om_int_caption\""
  key Return
  wait_for 100 om_started 1 || fail "Enter in \"$om_int_caption\" started no program"
  om_statistics "after the marking program's answer" om-int-statistics
  wait_for 100 om_gone || fail "the marking query's files stayed"
  no_window "$om_int_caption" || fail "\"$om_int_caption\" stayed after the answer"
  mouse_to 1000 300
  settled om-int-marked
  n=$(colour_count om-int-marked "${om_pond_box[@]}" '#FF0000')
  [ "$n" -ge 10 ] || fail "the marking program's answer did not paint the pond red ($n red pixels)"

  # Escape runs nothing.
  om_menu c
  take_window "$om_int_caption" "a second time"
  key Escape
  window_gone "$om_int_caption" "Escape"
  sleep 0.5
  om_started 2 && fail "Escape in \"$om_int_caption\" started the program"
  return 0
}

check_object_mark() {
  om_fake="$(dirname "$program")/interfaces_fakeinterf"
  om_log="$scratch/objmark.log"
  om_answer="$scratch/objmark-answer"
  if [ ! -x "$om_fake" ]; then
    echo "xcheck: no $om_fake, the marking of objects is not checked"
    return 0
  fi
  export FAKEINTERF_LOG="$om_log" FAKEINTERF_MODE=search FAKEINTERF_SEARCH_ANSWER="$om_answer"
  open_fresh_set objmark "" om_interfaces
  map_origin
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key F6
  sleep 1
  om_mark_window
  om_interface_marking
  unset FAKEINTERF_LOG FAKEINTERF_MODE FAKEINTERF_SEARCH_ANSWER
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/om-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the marking of objects"
}
extra_checks+=(check_object_mark)
