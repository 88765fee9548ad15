# A parcels query interface run from the program, by the mouse and the
# keyboard: a fresh example set whose profile names the tests' interface
# program (interfaces_fakeinterf beside the program) as a parcels
# interface; the example visibility menu's auto-start entry loads the main
# parcel base when the set opens. "Pokaż listwę &interfejsów" (Alt+M, L, I)
# shows the toolbar "Interfejsy pytające"; Inter pressed picks parcels by
# pointing, and clicks over the map pick the parcels whose boundaries hold
# them (the parcel base, no longer refused with "Brak działek");
# InterFinish runs the program on them, and its answer opens the window
# "Informacja". The query the program read names the parcel base's folder
# and parcels of the base, the answer window shows them, Alt+F4 closes it,
# and the set's files are as they were. Skipped when the build has no test
# programs.
# Sourced by scripts/xcheck.

check_parcels_query_interface() {
  local fake n y top="" answer log="$scratch/qparcels.log" copy="$scratch/qparcels-query" items spot
  fake="$(dirname "$program")/interfaces_fakeinterf"
  if [ ! -x "$fake" ]; then
    echo "xcheck: no $fake, the parcels query interface is not checked"
    return 0
  fi
  rm -f "$log" "$copy"
  export FAKEINTERF_LOG="$log" FAKEINTERF_QUERY_COPY="$copy" FAKEINTERF_ANSWER_COPY="$scratch/qparcels-answer"
  open_fresh_set qparcels $'[Interfejsy pytaj\xb9ce]\r\n1=1,Dzia\xb3ki,'"$fake"$',1,1,Courier New,10,238\r\n'
  unset FAKEINTERF_LOG FAKEINTERF_QUERY_COPY FAKEINTERF_ANSWER_COPY
  show_interface_toolbar qparcels

  # Inter pressed: no "Brak działek", the button stays down.
  timeout 5 xdotool mousemove --window "$map" 26 $((top + 12)) click 1
  sleep 0.7
  visible "Brak działek" >/dev/null && fail "the parcels interface was refused with \"Brak działek\""
  mouse_to 1000 300
  settled qparcels-inter
  n=$(differ qparcels-toolbar qparcels-inter 12 $((top + 2)) 30 20)
  [ "$n" -ge 10 ] || fail "Inter did not stay down for the parcels interface ($n pixels)"

  # Clicks over the parcels of the map, then InterFinish.
  for spot in "300 250" "420 300" "520 340" "620 380" "360 420" "700 300"; do
    # shellcheck disable=SC2086
    click_at $spot
  done
  timeout 5 xdotool mousemove --window "$map" 44 $((top + 12)) click 1
  sleep 0.4
  answer_window qparcels "$log"
  [ -s "$copy" ] || fail "the interface program read no query"
  # Header, answer file, the parcel base's folder, "**", the parcels.
  tr -d '\r' <"$copy" | sed -n 1p | has -x '1 0 50 1' ||
    fail "the query's header is not \"1 0 50 1\": $(tr -d '\r' <"$copy" | tr '\n' '|')"
  # The folder as the set's "baza.ini" names it (relative, "dzialki\").
  tr -d '\r' <"$copy" | sed -n 3p | has 'dzialki[\\/]$' ||
    fail "the query does not name the parcel base's folder: $(tr -d '\r' <"$copy" | tr '\n' '|')"
  tr -d '\r' <"$copy" | sed -n 4p | has -x '\*\*' || fail "the query lacks its \"**\" line"
  items=$(tr -d '\r' <"$copy" | sed -n '5,$p')
  grep -q '^0012-[0-9]' <<<"$items" || fail "the clicks picked no parcel of the base: $(tr '\n' '|' <<<"$items")"
  tr -d '\r' <"$scratch/qparcels-answer" | has '^0012-[0-9]' ||
    fail "the answer does not hold the parcels: $(tr -d '\r' <"$scratch/qparcels-answer" | tr '\n' '|')"
  key alt+F4
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Informacja\$'" || fail "Alt+F4 left the answer window open"

  close_set_unchanged "the parcels query interface"
}
extra_checks+=(check_parcels_query_interface)
