# The parcel editor's main road on a fresh example set, by mouse and
# keyboard: a parcel locked, divided by a new connection and given a new
# number, the edit set closed and written.
#
# 1. Editing switched on, the parcel numbers shown and the map zoomed on
#    the strips 155 and 154 as in 083-parceltools; SelByMouse at 155/2 and
#    at 154/1 locks them with their neighbours.
# 2. AddByMouse from the corner 0012-181 to 0012-177 cuts the field 155/2
#    along its diagonal (the new-connection colour); "Dodaj numer działki"
#    (AddLotName), 0012-155/3 typed, Enter, a click in the south-eastern
#    half places the new number.
# 3. CloseEdit: the rings close and "Potwierdź" asks "Działki zostały
#    poprawnie zamknięte. Zaktualizować dane ?"; "Tak" (Alt+T) writes.
#    No survey document was made active in this opening: the writing asks
#    for one in "Operaty" (the first of the list current), a click on
#    "Uaktywnij" makes it active and Escape ("Zamknij") goes on with the
#    writing. Then no window but the frame shows; the map is redrawn: the
#    new side 0012-181 to 0012-177 in the ordinary connection colour (as
#    the sides had before the locking), neither the new-connection nor the
#    edited colour left on the sides of the edit set, the number
#    0012-155/3 shown; editing is off (the edit toolbar as before the
#    switch: only the switch enabled); the lock file holds nothing of this
#    workstation; the parcel base changed: the parcel file holds
#    0012-155/3 besides 0012-155/2, the connection file changed.
# 4. The set closed ("&Zamknij bazę") without a question: the program ends
#    with 0, the layer files as they were; the base check (tolvika-check,
#    beside the program: the program's consistency check without repair)
#    finds nothing in the written base. Opened again and zoomed on the
#    corner, the map shows the new side, and with the parcel numbers shown
#    (Alt+D, L, N) the number 0012-155/3; the program's info tool
#    (tolvika-info, on a session bus of the check's own, batch control
#    switched on by Alt+B, T) finds 0012-155/2 and 0012-155/3 in the main
#    base, each with half the field's area.
#
# Sourced by scripts/xcheck.

# The helpers of the parcel tools check (and through it of the parcel
# editing check): sourced here when that check is not run, without its
# check.
if ! declare -F pt_start >/dev/null; then
  pc_checks=("${extra_checks[@]}")
  # shellcheck source=/dev/null
  . "$(dirname "$0")/xcheck.d/083-parceltools.sh"
  extra_checks=("${pc_checks[@]}")
fi

# CloseEdit's place in the edit toolbar.
pc_close=4

# The sums of the parcel base's data files of the set in work.
pc_base_sums() { (cd "$work/dzialki" && md5sum ./*.dat); }
# The colour most of the nine points along the segment $2 to $5 show on
# the screenshot $1.
pc_main_colour() {
  pt_samples "$@" | awk '{ count[$2]++ } END { for (c in count) if (count[c] > best) { best = count[c]; at = c }
    if (best < 7) exit 1; print at }'
}

# 2. The field 155/2 cut from 0012-181 to 0012-177, the number 0012-155/3
# placed in its south-eastern half.
pc_divide_and_number() {
  local at n
  pt_add_by_mouse
  pt_open_add_lot pc-add-lot
  type_text 0012-155/3
  key Return
  wait_for 100 no_window "Dodaj numer działki" || fail "Enter (OK) left \"Dodaj numer działki\" open"
  activate_frame
  pe_no_other_window "0012-155/3 taken by \"Dodaj numer działki\""
  at=($(pt_at 703 400))
  mouse_to $((at[0] - 40)) "${at[1]}"
  mouse_to "${at[0]}" "${at[1]}"
  click_at "${at[0]}" "${at[1]}"
  pe_settled pc-numbered
  pe_no_other_window "placing 0012-155/3"
  n=$(differ pt-added pc-numbered $((at[0] + 3)) $((at[1] + 3)) 60 12)
  [ "$n" -ge 40 ] || fail "the placed number 0012-155/3 does not show ($n pixels)"
  pt_holds 0012-155/3 || fail "the placed parcel's number 0012-155/3 is not locked while editing: $(pe_locked)"
}

# 3. CloseEdit, "Tak" to the question; what the map, the toolbar, the lock
# file and the base show then.
pc_close_and_write() {
  local seg n at ordinary side
  activate_frame
  [ "$(pe_colour_pixels pc-numbered "$pc_close")" -ge 5 ] || fail "CloseEdit is disabled with an edit set"
  pe_click_button "$pc_close"
  take_window "Potwierdź" "from CloseEdit with 155/2 divided"
  check_window_shows "$win" pc-question "the question \"Potwierdź\" of CloseEdit"
  key alt+t
  wait_for 100 no_window "Potwierdź" || fail "\"Tak\" left the question of CloseEdit open"
  # The writing asks for the survey document the changes are made on.
  take_window "Operaty" "from the writing with no active survey document"
  check_window_shows "$win" pc-operats "the window \"Operaty\" of the writing"
  timeout 5 xdotool mousemove "$((wx + 588))" "$((wy + 152))" click 1
  sleep 0.5
  shot pc-operat-active
  n=$(window_differ pc-operats pc-operat-active 0 0 540 40)
  [ "$n" -ge 20 ] || fail "\"Uaktywnij\" in \"Operaty\" made no survey document active ($n pixels changed in its label)"
  key Escape
  wait_for 300 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x $frame" ||
    fail "a window stays after \"Tak\" to the question of CloseEdit"
  activate_frame
  pe_settled pc-closed
  pe_no_other_window "writing the closed parcels"

  # The map redrawn: the sides of the edit set in the ordinary colour, the
  # one the side of 155/1 and 155/2 had before the locking.
  ordinary=$(pc_main_colour pt-zoomed $(pt_segment 180 177)) ||
    fail "the side of 155/1 and 155/2 shows no single colour before the locking"
  seg=($(pt_segment 181 177))
  n=$(pt_line_has pc-closed "${seg[@]}" "$ordinary")
  [ "$n" -ge 7 ] || fail "after the writing the new side 0012-181 to 0012-177 is not drawn in the ordinary colour $ordinary ($n of 9 places)"
  for side in "181 177" "180 177" "177 174" "176 177"; do
    n=$(pt_line_has pc-closed $(pt_segment $side) "$pt_new")
    [ "$n" -le 1 ] || fail "after the writing the side 0012-${side% *} to 0012-${side#* } keeps the new-connection colour ($n of 9 places)"
    n=$(pt_line_has pc-closed $(pt_segment $side) "$pt_edited")
    [ "$n" -le 1 ] || fail "after the writing the side 0012-${side% *} to 0012-${side#* } keeps the edited colour ($n of 9 places)"
  done
  at=($(pt_at 703 400))
  n=$(differ pt-zoomed pc-closed $((at[0] + 3)) $((at[1] + 3)) 60 12)
  [ "$n" -ge 40 ] || fail "after the writing the number 0012-155/3 does not show ($n pixels)"

  # Editing ended with the writing: only the switch enabled.
  pe_check_enabled pc-closed "$pe_editing_off" "After the writing"
  [ -z "$(pe_mine P)$(pe_mine L)" ] || fail "the writing left names of this workstation in the lock file: $(pe_locked)"

  # The base: the new parcel beside the divided one, the connections changed.
  grep -a -q -F "0012-155/3" "$work/dzialki/Dzialki.dat" || fail "the parcel file does not hold 0012-155/3 after the writing"
  grep -a -q -F "0012-155/2" "$work/dzialki/Dzialki.dat" || fail "the parcel file lost 0012-155/2 in the writing"
  [ "$(cd "$work/dzialki" && md5sum ./Polaczen.dat)" != "$(grep -F ./Polaczen.dat <<<"$pc_before")" ] ||
    fail "the connection file is as it was after the writing"
}

# The base check beside the program (tolvika-check) on the parcel base of
# the set in work, the program ended: it must find nothing ($1 says after
# what, for the messages).
pc_base_check() {
  local tool run=0
  tool="$(dirname "$program")/tolvika-check"
  [ -x "$tool" ] || fail "no base check tool (tolvika-check) beside the program"
  timeout 120 "$tool" "$work/dzialki" >"$scratch/pc-check.out" 2>"$scratch/pc-check.err" || run=$?
  [ "$run" -eq 0 ] ||
    fail "the base check after $1 ended with $run: $(head -n 20 "$scratch/pc-check.out") $(tail -n 5 "$scratch/pc-check.err")"
}

# 4. Closed without a question, the base checked, opened again: the new
# side as written.
# The set closed without a question after $1, its base checked after $2,
# and the program started again on a session bus of this check's own ($3
# names its files), the set named by a batch identifier so that its info
# tool can be asked; the bus address left in pc_address.
pc_reopen_on_bus() {
  local set="$work" bus_file="$scratch/$3-bus"
  close_set_unchanged "$1"
  work="$set"
  pc_base_check "$2"
  command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
  dbus-daemon --session --nofork --print-address=3 3>"$bus_file" 2>"$scratch/$3-bus.log" &
  pids+=($!)
  wait_for 100 test -s "$bus_file" || fail "the session bus did not start"
  pc_address=$(head -n1 "$bus_file")
  sed -i '/^\[Przyklad\]/a Sterowanie=PRZYKLAD\r' "$work/baza.ini"
  grep -q "^Sterowanie=PRZYKLAD" "$work/baza.ini" || fail "no batch identifier written into baza.ini"
  DBUS_SESSION_BUS_ADDRESS="$pc_address" start_frame
  open_set Przyklad
  activate_frame
}

pc_reopen() {
  local n at address
  pc_reopen_on_bus "writing the closed parcels" "writing the divided and numbered 155/2" parcelclose
  address="$pc_address"
  key ctrl+F3
  sleep 0.3
  pt_calibrate_sheet opened
  click_at $(pt_at 718 236)
  click_at $(pt_at 640 492)
  pe_settled pc-reopened
  pe_no_other_window "the zoom on the corner of the sheet after opening again"
  pt_calibrate_corner pc-reopened
  n=$(pt_line_has pc-reopened $(pt_segment 181 177) "$(pc_main_colour pt-zoomed $(pt_segment 180 177))")
  [ "$n" -ge 7 ] || fail "opened again, the map does not show the written side 0012-181 to 0012-177 ($n of 9 places)"
  # The parcel numbers of the base shown (Alt+D, L, N): 0012-155/3 too.
  key alt+d l n
  pe_settled pc-reopened-numbers
  pe_no_other_window "showing the parcel numbers after opening again"
  at=($(pt_at 703 400))
  n=$(differ pc-reopened pc-reopened-numbers $((at[0] + 3)) $((at[1] + 3)) 60 12)
  [ "$n" -ge 40 ] || fail "opened again, the number 0012-155/3 does not show with the parcel numbers ($n pixels)"
  # Batch control on ("S&terowanie wsadowe", Alt+B, T): the info tool is
  # answered only then.
  activate_frame
  key alt+b t
  sleep 0.5
  pc_areas "$address"
  activate_frame
  key alt+b t
  sleep 0.5
  close_set_unchanged "opening the written set again"
}

# The info tool asked on the bus $1 for the areas of 0012-155/2 and
# 0012-155/3, both parcels of the main base: left in pc_a2 and pc_a3.
pc_lot_areas() {
  local client lot run
  client="$(dirname "$program")/tolvika-info"
  [ -x "$client" ] || fail "no info tool beside the program"
  for lot in 0012-155/2 0012-155/3; do
    run=0
    TOLVIKA_BUS="$1" timeout 60 "$client" LotArea przyklad "$lot" >"$scratch/pc-area.out" 2>"$scratch/pc-area.err" || run=$?
    [ "$run" -eq 0 ] || fail "the info tool on $lot ended with $run: $(cat "$scratch/pc-area.err")"
    grep -q -E '^1 exMainLot [0-9.]+ [0-9.]+$' "$scratch/pc-area.out" ||
      fail "the info tool on $lot printed: $(cat "$scratch/pc-area.out")"
    [ "$lot" = 0012-155/2 ] && pc_a2=$(awk '{ print $3 }' "$scratch/pc-area.out") || pc_a3=$(awk '{ print $3 }' "$scratch/pc-area.out")
  done
}

# Both halves of the divided field have half its area.
pc_areas() {
  local a2 a3
  pc_lot_areas "$1"
  a2=$pc_a2 a3=$pc_a3
  # The field 155/2 (164 by 23.26 metres) cut along its diagonal.
  awk -v a="$a2" -v b="$a3" 'BEGIN { h = 164 * 23.26 / 2; exit !(a > h - 2 && a < h + 2 && b > h - 2 && b < h + 2) }' ||
    fail "the halves of the divided field have the areas $a2 (155/2) and $a3 (155/3), not half of 3814.64 each"
}

check_parcel_close() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the parcel closing is left out"; return 0; }
  open_fresh_set parcelclose
  map_origin
  pc_before=$(pc_base_sums)
  pt_start
  pt_lock
  pc_divide_and_number
  pc_close_and_write
  pc_reopen
}
extra_checks+=(check_parcel_close)
