# The parcel division window "Podział działki" on a fresh example set, by
# mouse and keyboard: a field divided by width (refused at the question)
# and by area (accepted), numbered, closed and written.
#
# 1. Editing switched on, the parcel numbers shown, the map zoomed on the
#    strips 155 and 154 and 155/2 with 154/1 locked, as in 084-parcelclose.
# 2. DivideLot opens "Podział działki": its Tab order goes round the six
#    controls as they stand on the screen (the kind of division, the
#    units, the value, "Wskaż kierunek", "Wskaż działkę" and "Zamknij");
#    Escape closes it and the map is as before. Opened again, Enter
#    ("Wskaż działkę", the default button) with no base line says so in a
#    message box, which Enter closes, the window staying; "Zamknij"
#    (Alt+Z) closes it.
# 3. Opened again, "Wskaż kierunek" (Alt+K) opens "Linia bazowa", whose
#    "Wskaż" hides both windows; a click on the side 0012-180 to 0012-177
#    (the west side of the field 155/2, running north-south) makes it the
#    base line and the window comes back.
# 4. By width: "szerokości" (Alt+W, Down) in metres (Alt+J, Up), 20 typed
#    as the value; Enter hides the window and a click inside 155/2 asks
#    "Akceptujesz podział ?" while the dividing line shows on the map 20 m
#    east of the base line, across the field; "Nie" (Alt+N) takes it away
#    and the window comes back with the map as before.
# 5. By area: "pola powierzchni" (Alt+W, Up) in % (Alt+J, Down), 25 typed;
#    Enter, a click inside 155/2: the question names the area and the line
#    shows a quarter of the field's length (41 m) east of the base line;
#    "Tak" (Alt+T) lays it: each of its two ends, on no point yet, is
#    offered in "Dodawanie punktu", where a number typed and OK add the
#    point (no survey document is active yet: "Operaty" asks for one
#    first, "Uaktywnij" and Escape as in 084-parcelclose). The window
#    comes back; the map shows the dividing line in a colour it did not
#    have there and not the edited colour (a new connection); "Zamknij"
#    (Alt+Z) closes the window.
# The division window and the questions open over the middle of the
# screen, where the field is: while the map is looked at they are moved
# below it.
# 6. "Dodaj numer działki" places 0012-155/3 in the western quarter;
#    CloseEdit, "Tak" to the question: the parcels are written on the
#    survey document made active for the new points, no window but
#    the frame stays, the dividing line takes the ordinary colour and the
#    lock file holds nothing of this workstation.
# 7. The set closed: the base check (tolvika-check) finds nothing; opened
#    again with batch control on, the info tool gives 0012-155/3 a quarter
#    of the field's area and 0012-155/2 three quarters; the corrected area
#    of 0012-155/3 lies within half a rounding step of the quarter asked
#    (0.005 m times the dividing line's 23.26 m).
#
# Sourced by scripts/xcheck.

# The helpers of the parcel closing check (and through it of the parcel
# tools and editing checks): sourced here when that check is not run,
# without its check.
if ! declare -F pc_base_check >/dev/null; then
  pd_checks=("${extra_checks[@]}")
  # shellcheck source=/dev/null
  . "$(dirname "$0")/xcheck.d/084-parcelclose.sh"
  extra_checks=("${pd_checks[@]}")
fi

# DivideLot's place in the edit toolbar.
pd_divide=20
# The button "Wskaż" of "Linia bazowa" (client coordinates).
pd_pick_base=(53 109)
# The button OK of "Dodawanie punktu" (client coordinates).
pd_point_ok=(58 308)

# The field 155/2 runs from v 316 (the side 0012-180 to 0012-177) to v 480
# and from u 696.74 to u 720: the line across it at v $1, "x1 y1 x2 y2".
pd_across() { echo "$(pt_at 720 "$1") $(pt_at 696.74 "$1")"; }

# The division window stays over the middle of the screen while the map
# is looked at, its caret blinking: the map is compared in the band of the
# field 155/2 only (frame y of u 722 down to u 694.74), above the window.
pd_band() {
  local top bottom
  top=($(pt_at 722 316))
  bottom=($(pt_at 694.74 316))
  echo "${pt_view[0]} ${top[1]} ${pt_view[2]} $((bottom[1] - top[1]))"
}
pd_band_differ() { differ "$1" "$2" $(pd_band); }
# A screenshot $1 once the band has stayed the same for half a second.
pd_band_shot() {
  local band
  band=($(pd_band))
  settle_region "$1" "${band[2]}x${band[3]}+$((ox + band[0]))+$((oy + band[1]))" 30 "the band of the field 155/2"
}
# Waits up to five seconds for the screen (screenshot $2) to show a line
# across the field at v $3 in a colour that the screenshot $1 does not
# show there; the colour printed.
pd_line_shows() {
  local _
  for _ in $(seq 20); do
    shot "$2"
    pt_line_colour "$1" "$2" $(pd_across "$3") && return 0
    sleep 0.25
  done
  return 1
}

# DivideLot pressed: "Podział działki" taken (screenshot $1).
pd_open() {
  activate_frame
  pe_click_button "$pd_divide"
  take_window "Podział działki" "from DivideLot"
  check_window_shows "$win" "$1" "the window \"Podział działki\""
}
# The window closed by $1: no other window of the program stays.
pd_closed() {
  wait_for 100 no_window "Podział działki" || fail "$1 left \"Podział działki\" open"
  activate_frame
  pe_no_other_window "$1 in \"Podział działki\""
}
# The window hidden for a pointing (after $1): no window of the program
# but the frame shows.
pd_hidden() {
  wait_for 100 no_window "Podział działki" || fail "$1 did not hide \"Podział działki\" for the pointing"
  wait_for 100 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x $frame" ||
    fail "a window stays after $1"
  activate_frame
}
# The windows shown while the map is looked at are moved below the field
# 155/2, which the middle of the screen, where they open, covers: the
# window $1 to the screen point $2, $3.
pd_move() {
  timeout 10 xdotool windowmove --sync "$1" "$2" "$3" >/dev/null 2>&1 || true
  sleep 0.3
}
# The window back after a pointing ($1 what), activated, moved below the
# field and measured again there.
pd_back() {
  take_window "Podział działki" "again after $1"
  pd_move "$win" 690 540
  take_window "Podział działki" "moved below the field"
}
# Whether the window $2 captioned $1 no longer shows.
pd_gone() { ! timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | has -x "$2"; }
# A window of the program other than the frame and the window $1 (a
# question or a message; $2 says after what): waited for, moved below the
# field and activated, kept in $pd_box.
pd_box() {
  wait_for 100 pt_other_window "$1" || fail "$2 showed no message"
  pd_box=$(pt_other_window "$1")
  pd_move "$pd_box" 40 560
  timeout 10 xdotool windowactivate --sync "$pd_box" >/dev/null 2>&1 || true
  sleep 0.3
}

# "Operaty" asks for the survey document the changes are made on ($1
# when): "Uaktywnij" makes the first of its list active, Escape
# ("Zamknij") goes on.
pd_activate_operat() {
  local n
  take_window "Operaty" "$1"
  check_window_shows "$win" pd-operats "the window \"Operaty\" $1"
  timeout 5 xdotool mousemove "$((wx + 588))" "$((wy + 152))" click 1
  sleep 0.5
  shot pd-operat-active
  n=$(window_differ pd-operats pd-operat-active 0 0 540 40)
  [ "$n" -ge 20 ] || fail "\"Uaktywnij\" in \"Operaty\" made no survey document active ($n pixels changed in its label)"
  key Escape
  wait_for 100 no_window "Operaty" || fail "Escape left \"Operaty\" open"
}

# 2. The Tab order, Escape, Enter without a base line, "Zamknij".
pd_keyboard() {
  local n
  pe_settled pd-before
  pd_open pd-window
  # The value's text selected, as a Tab into the field leaves it.
  key ctrl+a
  pt_tab_cycle "Podział działki" pd-window 6
  key Escape
  pd_closed Escape
  pe_settled pd-escaped
  n=$(pt_map_differ pd-before pd-escaped)
  [ "$n" -le 5 ] || fail "\"Podział działki\" closed by Escape changed the map ($n pixels)"

  pd_open pd-window-enter
  key Return
  pd_box "$win" "Enter (\"Wskaż działkę\") with no base line"
  shot pd-no-direction
  key Return
  wait_for 50 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x -e $frame -e $win" ||
    fail "Enter did not close the message of \"Podział działki\" about the missing base line"
  visible "Podział działki" >/dev/null || fail "the message about the missing base line closed \"Podział działki\" too"
  timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 0.3
  key alt+z
  pd_closed "\"Zamknij\" (Alt+Z)"
}

# 3. The base line picked along 0012-180 to 0012-177.
pd_base_line() {
  local seg
  seg=($(pt_segment 180 177))
  pd_open pd-window-base
  key alt+k
  take_window "Linia bazowa" "from \"Wskaż kierunek\" (Alt+K)"
  check_window_shows "$win" pd-base-dialog "the window \"Linia bazowa\""
  timeout 5 xdotool mousemove "$((wx + pd_pick_base[0]))" "$((wy + pd_pick_base[1]))" click 1
  sleep 0.4
  wait_for 100 no_window "Linia bazowa" || fail "\"Wskaż\" left \"Linia bazowa\" open"
  pd_hidden "\"Wskaż\" in \"Linia bazowa\""
  click_at $(((seg[0] + seg[2]) / 2 + 1)) $(((seg[1] + seg[3]) / 2))
  pd_back "the base line picked"
}

# Sets the kind ($1: Up for the area, Down for the width) and the unit ($2:
# Up for m2 or m, Down for %) by their shortcuts, and the value $3; the
# window in $win.
pd_set() {
  local n
  shot pd-set-before
  key alt+w "$1"
  key alt+j "$2"
  shot pd-set-after
  n=$(window_differ pd-set-before pd-set-after 0 0 300 72)
  [ "$n" -ge 20 ] || fail "Alt+W and Alt+J did not change the kind and the units of the division ($n pixels)"
  # The value follows the units in the Tab order.
  key Tab ctrl+a
  type_text "$3"
}

# Enter ("Wskaż działkę"), a click inside 155/2 east of the lines tried:
# the question taken (in $pd_box).
pd_point_field() {
  local at
  key Return
  pd_hidden "Enter (\"Wskaż działkę\")"
  at=($(pt_at 708 440))
  click_at "${at[@]}"
  pd_box "" "pointing 155/2 to divide it"
  mouse_to 1000 20
}

# 4. By width, 20 m: the line shows at v 336; "Nie".
pd_by_width() {
  local n
  pd_band_shot pd-based
  pd_set Down Up 20
  pd_point_field
  pd_line_shows pd-based pd-width-question 336 >/dev/null ||
    fail "the question of the division by 20 m of width shows no dividing line 20 m east of the base line"
  pt_line_colour pd-based pd-width-question $(pd_across 357) >/dev/null &&
    fail "the division by 20 m of width shows its line 41 m east of the base line"
  key alt+n
  pd_back "\"Nie\" to the division by width"
  pd_band_shot pd-width-refused
  n=$(pd_band_differ pd-based pd-width-refused)
  [ "$n" -le 5 ] || fail "\"Nie\" to the division by width left the map changed ($n pixels)"
}

# 5. By area, 25 %: the line at v 357; "Tak", its two new points numbered.
pd_by_area() {
  local number
  pd_set Up Down 25
  pd_point_field
  pd_line_shows pd-based pd-area-question 357 >/dev/null ||
    fail "the question of the division by 25 % of the area shows no dividing line 41 m east of the base line"
  key alt+t
  # No survey document is active in this opening: the first new point
  # asks for one, made active as in 084-parcelclose.
  pd_activate_operat "for the first new point of the dividing line"
  for number in 0012-901 0012-902; do
    take_window "Dodawanie punktu" "for an end of the dividing line"
    check_window_shows "$win" "pd-point-$number" "the window \"Dodawanie punktu\""
    type_text "$number"
    # Enter in its fields goes on to the next field: OK is clicked.
    timeout 5 xdotool mousemove "$((wx + pd_point_ok[0]))" "$((wy + pd_point_ok[1]))" click 1
    # The window of the other end may follow at once, under the same
    # caption: this window itself must go.
    wait_for 100 pd_gone "Dodawanie punktu" "$win" || fail "OK left \"Dodawanie punktu\" open for $number"
  done
  pd_back "\"Tak\" to the division by area"
  pd_band_shot pd-divided
  pd_new=$(pt_line_colour pd-based pd-divided $(pd_across 357)) ||
    fail "the division by 25 % of the area laid no connection 41 m east of the base line"
  [ "$pd_new" != "$pt_edited" ] || fail "the dividing line is drawn in the edited colour $pd_new, not as a new connection"
  pt_holds 0012-155/2 || fail "the divided parcel 0012-155/2 is not locked any more: $(pe_locked)"
  pe_mine P | grep -x -F -q 0012-901 && pe_mine P | grep -x -F -q 0012-902 ||
    fail "the new ends 0012-901 and 0012-902 are not locked for editing: $(pe_locked)"
  key alt+z
  pd_closed "\"Zamknij\" after the division"
}

# 6. 0012-155/3 in the western quarter, closed and written.
pd_number_and_write() {
  local at n line
  pt_open_add_lot pd-add-lot
  type_text 0012-155/3
  key Return
  wait_for 100 no_window "Dodaj numer działki" || fail "Enter (OK) left \"Dodaj numer działki\" open"
  activate_frame
  at=($(pt_at 703 325))
  mouse_to $((at[0] - 40)) "${at[1]}"
  mouse_to "${at[0]}" "${at[1]}"
  click_at "${at[0]}" "${at[1]}"
  pe_settled pd-numbered
  pe_no_other_window "placing 0012-155/3"

  pe_click_button "$pc_close"
  take_window "Potwierdź" "from CloseEdit with 155/2 divided by area"
  key alt+t
  wait_for 100 no_window "Potwierdź" || fail "\"Tak\" left the question of CloseEdit open"
  # The survey document made active for the new points serves the
  # writing too: it asks for none.
  wait_for 300 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x $frame" ||
    fail "a window stays after \"Tak\" to the question of CloseEdit"
  activate_frame
  pe_settled pd-closed
  pe_no_other_window "writing the divided parcels"
  line=($(pd_across 357))
  n=$(pt_line_has pd-closed "${line[@]}" "$pd_new")
  [ "$n" -le 1 ] || fail "after the writing the dividing line keeps the new-connection colour ($n of 9 places)"
  n=$(pt_line_has pd-closed "${line[@]}" "$(pc_main_colour pt-zoomed $(pt_segment 180 177))")
  [ "$n" -ge 7 ] || fail "after the writing the dividing line is not drawn in the ordinary colour ($n of 9 places)"
  [ -z "$(pe_mine P)$(pe_mine L)" ] || fail "the writing left names of this workstation in the lock file: $(pe_locked)"
}

# The corrected area of the parcel $1 (the fourth field of the info tool's
# answer), in pd_r.
pd_corrected() {
  local run=0
  TOLVIKA_BUS="$pc_address" timeout 60 "$(dirname "$program")/tolvika-info" LotArea przyklad "$1" \
    >"$scratch/pd-area.out" 2>"$scratch/pd-area.err" || run=$?
  [ "$run" -eq 0 ] || fail "the info tool on $1 ended with $run: $(cat "$scratch/pd-area.err")"
  pd_r=$(awk '{ print $4 }' "$scratch/pd-area.out")
}

# 7. The base checked, the areas asked of the program opened again.
pd_check_areas() {
  local a2 a3 r2 r3
  pc_reopen_on_bus "writing the parcels divided by area" "writing 155/2 divided by area" parceldivide
  key alt+b t
  sleep 0.5
  pc_lot_areas "$pc_address"
  a2=$pc_a2 a3=$pc_a3
  # The field 155/2 (164 by 23.26 metres): a quarter to 155/3.
  awk -v a="$a2" -v b="$a3" 'BEGIN { q = 164 * 23.26 / 4; exit !(a > 3 * q - 2 && a < 3 * q + 2 && b > q - 2 && b < q + 2) }' ||
    fail "the parts of the divided field have the areas $a2 (155/2) and $a3 (155/3), not three quarters and a quarter of 3814.64"
  # The area asked was a quarter of the field's corrected area, rounded;
  # the dividing line, 23.26 m across the field, ends on crossings rounded
  # to 0.01 m, and the division takes the rounded position whose area is
  # nearest the target: within half a step (0.005 m times 23.26 m) and the
  # roundings of the areas.
  pd_corrected 0012-155/2
  r2=$pd_r
  pd_corrected 0012-155/3
  r3=$pd_r
  awk -v a="$r2" -v b="$r3" 'BEGIN { t = int((a + b) * 0.25 * 100 + 0.5) / 100; exit !(b > t - 0.13 && b < t + 0.13) }' ||
    fail "0012-155/3 has the corrected area $r3, more than half a rounding step from a quarter of $r2 + $r3"
  activate_frame
  key alt+b t
  sleep 0.5
  close_set_unchanged "opening the set divided by area again"
}

check_parcel_divide() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the parcel division is left out"; return 0; }
  open_fresh_set parceldivide
  map_origin
  pt_start
  pt_lock
  pd_keyboard
  pd_base_line
  pd_by_width
  pd_by_area
  pd_number_and_write
  pd_check_areas
}
extra_checks+=(check_parcel_divide)
