# A query interface run from the program, by the mouse and the keyboard: a
# fresh example set whose profile names the tests' interface program
# (interfaces_fakeinterf beside the program) as a layer-text interface;
# "Pokaż listwę &interfejsów" (Alt+M, L, I) shows the toolbar "Interfejsy
# pytające" in a row of its own; the right button on Inter opens the
# picking menu, whose "Obszar" (Down, Down, Enter: the neighbours' mode is
# hidden for texts) presses Inter and shows the area picture; two corners
# of a rectangle over the map pick its texts; InterFinish runs the program
# on them, and its answer opens the window "Informacja", which Alt+F4
# closes. Both buttons are up again (Inter keeps the area picture), and the
# set's files are as they were.
# Skipped when the build has no test programs.
# Sourced by scripts/xcheck.

check_query_interface() {
  local fake n y top="" answer log="$scratch/fakeinterf.log"
  fake="$(dirname "$program")/interfaces_fakeinterf"
  if [ ! -x "$fake" ]; then
    echo "xcheck: no $fake, the query interface is not checked"
    return 0
  fi
  export FAKEINTERF_LOG="$log"
  open_fresh_set queryset $'[Interfejsy pytaj\xb9ce]\r\n1=3,Opisy,'"$fake"$',1,1,Courier New,10,238,,-1\r\n'
  unset FAKEINTERF_LOG
  mouse_to 1000 20
  settled query-before
  key alt+m l i
  mouse_to 1000 20
  settled query-toolbar
  # The new row: the first strip under the menu bar that changed at the left.
  for y in $(seq 30 2 110); do
    n=$(differ query-before query-toolbar 0 "$y" 300 2)
    [ "$n" -ge 20 ] && { top=$y; break; }
  done
  [ -n "$top" ] || fail "\"Pokaż listwę interfejsów\" showed no toolbar"
  n=$(colours query-toolbar "200x20+$((ox + 0))+$((oy + top + 2))")
  [ "$n" -ge 3 ] || fail "the toolbar \"Interfejsy pytające\" shows no buttons ($n colours)"

  # The picking menu on Inter, "Obszar" chosen: Inter down with its area picture.
  timeout 5 xdotool mousemove --window "$map" 26 $((top + 12)) click 3
  sleep 0.7
  shot query-menu
  n=$(differ query-toolbar query-menu 20 $((top + 20)) 200 80)
  [ "$n" -ge 300 ] || fail "the right button on Inter opened no picking menu ($n pixels)"
  key Down Down Return
  mouse_to 1000 300
  settled query-area
  n=$(differ query-toolbar query-area 12 $((top + 2)) 30 20)
  [ "$n" -ge 10 ] || fail "\"Obszar\" did not press Inter with the area picture ($n pixels)"

  # A rectangle over the middle of the map, then InterFinish.
  click_at 300 200
  click_at 650 520
  timeout 5 xdotool mousemove --window "$map" 44 $((top + 12)) click 1
  sleep 0.4
  wait_for 150 visible Informacja || fail "the program's answer did not open \"Informacja\""
  answer=$(visible Informacja | head -n1)
  timeout 10 xdotool windowactivate --sync "$answer" || fail "the answer window cannot be activated"
  sleep 0.5
  check_window_shows "$answer" query-answer "the answer window"
  grep -q "^start " "$log" || fail "the interface program was not started: $(cat "$log" 2>/dev/null)"
  key alt+F4
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Informacja\$'" || fail "Alt+F4 left the answer window open"

  # Both buttons up again, Inter still with the area picture.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 300
  settled query-after
  n=$(differ query-toolbar query-after 36 "$top" 22 24)
  [ "$n" -le 5 ] || fail "InterFinish stayed down after the run ($n pixels)"
  n=$(differ query-area query-after 10 "$top" 24 24)
  [ "$n" -ge 20 ] || fail "Inter stayed down after the run ($n pixels)"

  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the query interface"
  [ "$(cd "$work/mapa" && find . -type f | sort | xargs md5sum)" = "$original" ] ||
    fail "the layer files changed although nothing was edited"
  work="$scratch/work"
}
extra_checks+=(check_query_interface)
