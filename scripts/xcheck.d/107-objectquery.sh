# The object query and the notification of the object information window,
# by the keyboard, on a fresh example set whose objects database names the
# tests' interface program (interfaces_fakeinterf beside the program) in
# "PLIKI.TXT" of the catalogue "Sytuacja": a query interface (kind 0) for
# the code STAW and a notification interface (kind 3) for the base type
# ~WOD, both waited for. F6 opens the objects databases of "Ewidencja" and
# "Sytuacja" without a word; "Ua&ktywnij obiekt " (Alt+O, N, K) with
# "&Nazwa bazy:" Sytuacja, "&Kod obiektu:" STAW, "&Identyfikator:" 1 and
# Enter activates the pond; "&Informacja o obiekcie" (Alt+O, N, I) opens the
# information window; "Interfejs &2" (Alt+2) tells the program about the
# object (its record block); "Interfejs &1" (Alt+1) runs the program on the
# object query (code and identifier), whose answer opens "Informacja" with
# the line "STAW 1", which takes the keys while the modal information window
# is open (Alt+U opens its "Ustawienia drukowania", Escape closes them):
# Alt+F4 closes the answer, then Escape the information window.
# The query files and the answer file are gone once the program is done,
# and the set's layer files are as they were.
# Skipped when the build has no test programs.
# Sourced by scripts/xcheck.

# "PLIKI.TXT" beside the objects database of "Sytuacja" of the set in
# folder $1.
oq_interfaces() {
  printf '"STAW","%s",0,0,1,1,Courier New,10,238\r\n"~WOD","%s",3,0,1,1,,,\r\n' "$oq_fake" "$oq_fake" \
    >"$1/mapa/sytuacja/PLIKI.TXT"
}

# The query paths the fake program was started with, one a line.
oq_queries() { awk '$1 == "start" { print $3 }' "$oq_log" 2>/dev/null; }
oq_started() { [ "$(oq_queries | wc -l)" -ge "$1" ]; }
oq_gone() {
  local q
  for q in $(oq_queries); do [ ! -e "$q" ] || return 1; done
  [ ! -e "${1:-/nonexistent}" ]
}

# The document's "&Obiekty", "Lista &narzędziowa" and the item of key $1.
oq_menu() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+o n "$1"
}

check_object_query() {
  local copy="$scratch/objquery-copy" answer
  oq_fake="$(dirname "$program")/interfaces_fakeinterf"
  oq_log="$scratch/objquery.log"
  if [ ! -x "$oq_fake" ]; then
    echo "xcheck: no $oq_fake, the object query is not checked"
    return 0
  fi
  export FAKEINTERF_LOG="$oq_log" FAKEINTERF_QUERY_COPY="$copy"
  open_fresh_set objquery "" oq_interfaces
  unset FAKEINTERF_LOG FAKEINTERF_QUERY_COPY

  # The databases opened, the pond found by its code and identifier.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key F6
  sleep 1
  oq_menu k
  take_window "Uaktywnij obiekt" "from \"Ua&ktywnij obiekt \" after F6"
  key alt+n
  type_text Sytuacja
  key alt+k
  type_text STAW
  key alt+i
  type_text 1
  check_window_shows "$win" oq-picker "\"Uaktywnij obiekt\""
  key Return
  window_gone "Uaktywnij obiekt" "Enter in \"Uaktywnij obiekt\""

  oq_menu i
  take_window "Informacja o obiekcie" "from \"&Informacja o obiekcie\" with the pond active"
  check_window_shows "$win" oq-info "\"Informacja o obiekcie\""

  # The notification: the program reads the pond's record block.
  key alt+2
  wait_for 100 oq_started 1 || fail "\"Interfejs &2\" started no program"
  wait_for 100 oq_gone || fail "the notification's query file stayed"
  tr -d '\r' <"$copy" | head -n 1 | grep -qx '0 3 0' && tr -d '\r' <"$copy" | grep -qx ' 2 STAW' &&
    tr -d '\r' <"$copy" | grep -qx ' 5 1' ||
    fail "the notification is not the pond's record block: $(tr -d '\r' <"$copy" | tr '\n' '|')"
  take_window "Informacja o obiekcie" "after the notification"
  check_window_shows "$win" oq-info-after "\"Informacja o obiekcie\" after the notification"

  # The object query: its answer in "Informacja".
  key alt+1
  wait_for 150 visible Informacja || fail "no window \"Informacja\" showed after \"Interfejs &1\""
  answer=$(visible Informacja | head -n1)
  check_window_shows "$answer" oq-answer "the answer window \"Informacja\""
  wait_for 100 oq_started 2 || fail "\"Interfejs &1\" started no program"
  [ "$(tr -d '\r' <"$copy")" = "$(printf '4 0 65 1\n%s\n%s/mapa/sytuacja/\n**\nSTAW 1' \
    "$(tr -d '\r' <"$copy" | sed -n 2p)" "$work")" ] ||
    fail "the object query is not as written for the pond: $(tr -d '\r' <"$copy" | tr '\n' '|')"
  wait_for 100 oq_gone "$(tr -d '\r' <"$copy" | sed -n 2p)" || fail "the object query's files stayed"
  # The answer belongs to the modal information window: it takes the keys
  # while that window is still open, and closes leaving it open.
  take_window Informacja "with the information window still open"
  key alt+u
  wait_for 100 visible "Ustawienia drukowania" ||
    fail "Alt+U in the answer window opened no \"Ustawienia drukowania\" while the information window was open"
  take_window "Ustawienia drukowania" "from the answer window"
  key Escape
  window_gone "Ustawienia drukowania" "Escape"
  take_window Informacja "after its print settings"
  key alt+F4
  window_gone Informacja "Alt+F4 in the answer window"
  visible "Informacja o obiekcie" >/dev/null || fail "closing the answer window closed the information window"
  take_window "Informacja o obiekcie" "after the answer window closed"
  key Escape
  window_gone "Informacja o obiekcie" "Escape"

  close_set_unchanged "the object query"
}
extra_checks+=(check_object_query)
