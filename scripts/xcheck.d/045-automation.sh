# The automation object of a running program, on a session bus of the
# check's own: the program started as by the bus for a client
# ("/AUTOMATION"), which leaves batch control checked, is asked through the
# command-line client beside it (tolvika-info) about a parcel of a fresh
# example set named by its batch identifier in lower case; the set opens in
# a document window inside the frame (screenshots compared over the map)
# and the client gets its answer from the set's parcel base: parcel "1" is
# not there, parcel "0012-106" is, in the main base, with its area and the
# area reduced for the set's zone. With the About window open
# (Alt+P, O),
# the next question is refused because of the modal window.
check_automation() {
  local client bus_file address auto_set run n
  client="$(dirname "$program")/tolvika-info"
  [ -x "$client" ] || fail "no automation client beside the program"
  command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
  bus_file="$scratch/automation-bus"
  dbus-daemon --session --nofork --print-address=3 3>"$bus_file" 2>"$scratch/bus.log" &
  pids+=($!)
  wait_for 100 test -s "$bus_file" || fail "the session bus did not start"
  address=$(head -n1 "$bus_file")
  # A fresh set whose batch identifier is "PRZYKLAD".
  auto_set="$scratch/autoset"
  fresh_example_set "$auto_set" "$scratch/mkexamples-auto.log" || fail "the example set was not built"
  sed -i '/^\[Przyklad\]/a Sterowanie=PRZYKLAD\r' "$auto_set/baza.ini"
  grep -q "^Sterowanie=PRZYKLAD" "$auto_set/baza.ini" || fail "no batch identifier written into baza.ini"
  # The definition files beside the program, as an installation has them.
  for file in nk1l.lin nk1.sym litt.ch1 font.ch1; do cp -n "$auto_set/$file" "$scratch/bin/" 2>/dev/null || true; done
  (cd "$auto_set" && DBUS_SESSION_BUS_ADDRESS="$address" exec "$scratch/bin/tolvika" /AUTOMATION) \
    >"$scratch/automation.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  wait_for 300 frame_window || fail "the main frame did not appear for an automation start"
  frame=$(frame_window)
  map=$frame
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.5
  map_origin
  mouse_to 1000 20
  settled before-automation
  run=0
  TOLVIKA_BUS="$address" timeout 60 "$client" LotExists przyklad 1 >"$scratch/client.out" 2>"$scratch/client.err" ||
    run=$?
  [ "$run" -eq 0 ] || fail "the client ended with $run: $(cat "$scratch/client.err")"
  grep -q -x '0 exLotNotExists' "$scratch/client.out" || fail "the client printed: $(cat "$scratch/client.out")"
  run=0
  TOLVIKA_BUS="$address" timeout 60 "$client" LotArea przyklad 0012-106 >"$scratch/client.out" \
    2>"$scratch/client.err" || run=$?
  [ "$run" -eq 0 ] || fail "the area: the client ended with $run: $(cat "$scratch/client.err")"
  grep -q -E '^1 exMainLot [0-9.]+ [0-9.]+$' "$scratch/client.out" && ! grep -q -E ' 0 ' "$scratch/client.out" ||
    fail "the area: the client printed: $(cat "$scratch/client.out")"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled after-automation
  n=$(differ before-automation after-automation 50 120 900 500)
  [ "$n" -ge 10000 ] || fail "the set asked about does not show in the frame ($n pixels changed)"
  # A modal window open (the About window, one more window named
  # "TOLVIKA" besides the frame): the question is refused.
  local named
  named=$(visible TOLVIKA | wc -l)
  key alt+p o
  wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --name '^TOLVIKA\$' | wc -l) -gt $named ]" ||
    fail "the About window did not open"
  run=0
  TOLVIKA_BUS="$address" timeout 60 "$client" LotArea przyklad 1 >"$scratch/client.out" 2>"$scratch/client.err" ||
    run=$?
  [ "$run" -eq 2 ] || fail "with the About window open the client ended with $run"
  grep -q -F -x "TOLVIKA niedostępna spowodu wyświetlanego modalnego okienka dialogowego" "$scratch/client.err" ||
    fail "with the About window open the object said: $(cat "$scratch/client.err")"
  key Escape
  wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --name '^TOLVIKA\$' | wc -l) -le $named ]" ||
    fail "Escape left the About window open"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after an automation start"
  grep -q "Obiekt automatyzacji" "$scratch/automation.log" && fail "the program had no automation object: $(cat "$scratch/automation.log")"
  return 0
}
extra_checks+=(check_automation)
