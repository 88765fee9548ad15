# Batch control, sourced by scripts/xcheck (its helpers and variables).
#
# On a fresh example set whose settings watch the file wsad.txt:
# "S&terowanie wsadowe" switched on from the keyboard (Alt+B, T); a drop
# file naming the set by its description in upper case (Polish letters, code
# page 1250) written under another name and renamed to wsad.txt; the set
# opens in a document window inside the frame within a few polls, and the
# frame's area over the map shows it. The file's parcel "12/3" is looked up
# in the set's parcel base, which has no such parcel: the box "Błąd" says
# so and asks whether to show further messages; Escape answers "Anuluj"
# and closes it. Switched off again (Alt+B, T), a new drop file naming no
# set (which would close the window) changes nothing. The program ends
# with 0. Skipped without the set builder.
check_batch_control() {
  local builder set n
  builder="$(dirname "$program")/mkexamples"
  if [ ! -x "$builder" ]; then
    echo "xcheck: no $builder, batch control is left out"
    return 0
  fi
  set="$scratch/batch"
  fresh_example_set "$set" "$scratch/mkbatch.log" || fail "the set for batch control was not built"
  # The definition files beside the program, as an installation has them.
  for file in nk1l.lin nk1.sym litt.ch1 font.ch1; do cp -n "$set/$file" "$scratch/bin/" 2>/dev/null || true; done
  work="$set"
  ini="$set/tolvika.ini"
  printf '[Sterowanie wsadowe]\r\n0=%s/wsad.txt\r\n' "$set" >"$ini"
  start_frame
  map=$frame
  map_origin
  mouse_to 1000 20
  settled batch-before
  key alt+b t
  sleep 0.5
  # "OBRĘB 0012 NOWA WIEŚ (PRZYKŁAD)" in code page 1250, a line not used,
  # a parcel the set's parcel base does not have, the end.
  printf 'OBR\xcaB 0012 NOWA WIE\x8c (PRZYK\xa3AD)\r\nokno\r\n12/3\r\n**\r\n' >"$set/wsad.tmp"
  mv "$set/wsad.tmp" "$set/wsad.txt"
  batch_opened() {
    shot batch-poll
    [ "$(differ batch-before batch-poll 50 120 900 500)" -ge 10000 ]
  }
  wait_for 100 batch_opened || fail "the drop file did not open the set (batch control from Alt+B, T)"
  local box
  wait_for 100 visible Błąd || fail "no box \"Błąd\" on the parcel \"12/3\", which the set's parcel base does not have"
  box=$(visible Błąd | head -n1)
  timeout 10 xdotool windowactivate --sync "$box" || fail "the box \"Błąd\" cannot be activated"
  sleep 0.3
  check_window_shows "$box" batch-notfound "the box \"Błąd\" on the parcel not found"
  key Escape
  wait_for 100 no_window Błąd || fail "Escape left the box \"Błąd\" on the parcel not found open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled batch-opened
  n=$(colours batch-opened "900x500+$((ox + 50))+$((oy + 120))")
  [ "$n" -ge 4 ] || fail "the document window of the drop file shows no map ($n colours)"
  key alt+b t
  sleep 0.5
  printf 'nieznana\r\nx\r\n**\r\n' >"$set/wsad.tmp"
  mv "$set/wsad.tmp" "$set/wsad.txt"
  sleep 2
  mouse_to 1000 20
  settled batch-off
  n=$(differ batch-opened batch-off 50 120 900 500)
  [ "$n" -lt 10000 ] || fail "a drop file ran after batch control was switched off ($n pixels changed)"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after batch control"
  work="$scratch/work"
  ini="$scratch/work/tolvika.ini"
}
extra_checks+=(check_batch_control)
