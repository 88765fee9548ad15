# The parcel editor's tools inside the edit set, on a fresh example set, by
# mouse and keyboard.
#
# 1. Editing switched on ("Edycja połączeń" shown, its switch clicked), the
#    parcel numbers shown ("Wyświetl numery działek", Alt+D, L, N), and the
#    map zoomed ("Powiększ obszar", Ctrl+F3, two clicks) on the north-east
#    corner of the sheet: the strips 155 and 154, each a building plot
#    (N/1) and a field behind it (N/2), sharing their sides. SelByMouse at
#    155/2 and at 154/1 locks them with their neighbours: the lock file
#    holds the four parcels, their sides take the edited colour.
#    CheckArea, a click inside 155/2: "Pomiar powierzchni" measures it;
#    Enter closes it and the tool stays, Escape ends it; the map as before.
# 2. AddByMouse: two clicks a few pixels beside the corner 0012-181 and the
#    point 0012-177 (the ends snap onto them) draw a new connection across
#    the field 155/2 in the new-connection colour, along the line between
#    the points and not along the clicks.
# 3. DeleteByMouse: a click on the middle of the side 0012-180 to 0012-177
#    and one on 0012-177 to 0012-174 (the tool stays down) erase both; the
#    side next to them keeps its colour.
# 4. AddByNumbers opens "Dodawanie połączeń": its Tab order goes round the
#    two point fields and "Dodaj" and "Zamknij"; 0012-180 and 0012-174
#    typed, Enter ("Dodaj", the default button) adds the connection across
#    both erased sides and the window stays; Escape closes it.
#    DeleteByNumbers opens "Usuwanie połączeń" with the same Tab order;
#    Enter with the fields empty gives a message box, which Enter closes,
#    the window staying; Escape closes it, the map as before.
# 5. DivideConnection: a click on 0012-177 splits the new connection there:
#    the line stays; DeleteByMouse on the middle of its southern half then
#    erases that half alone. UndoDelete, enabled now, brings the half back:
#    the map is as after the split, and UndoDelete is disabled again.
# 6. AddLotName opens the text palette "Dodaj numer działki": its Tab order
#    goes round the number field, OK and "Anuluj"; Escape, a click outside
#    it (the palette holds the mouse) and a right click inside it each close
#    it and nothing is placed. Opened again, 0012-155/3 typed, Enter: the
#    number follows the pointer over the map and a click places it in the
#    new-parcel colour; the lock file holds 0012-155/3 as this
#    workstation's while editing goes on.
# 7. ReplaceLotName, a click on the number of 154/2: "Generacja numerów
#    działki po podziale" shows; its Tab order goes round the generation
#    type, the grid, OK and "Anuluj"; Escape closes it. Opened again, two
#    numbers typed in the grid's rows, Enter (OK): the first is placed by a
#    click; a right click opens "Modyfikacja justyfikacji i odnośnika",
#    whose Tab order goes round OK and "Anuluj", Enter keeps placing; the
#    second click places the second number and the number 154/2 goes. The
#    lock file holds both new numbers and still 154/2. The number of 154/1
#    replaced by one number, a right click, Escape on "Modyfikacja
#    justyfikacji i odnośnika": the placing ends, the number's lock is given
#    back, 154/1 stays.
# 8. UnSel with the changes: the question is answered "Tak"; the map is as
#    before the locking and the lock file holds nothing of this
#    workstation.
# 9. The whole sheet ("Całość", Ctrl+F2), the strip 114 at the crossing
#    locked: AddByMouse clicked between its corner points 0012-1 and 0012-2,
#    both in the sight, opens "Wybór punktu", whose Tab order goes round
#    the list, OK and "Anuluj"; Escape closes it and nothing is taken; the
#    second point chosen (Down, Enter) starts the connection that a click
#    on 0012-49 ends. Released again; the set closes with its layer files
#    as they were.
#
# Sourced by scripts/xcheck.

# The helpers of the parcel editing check (the edit toolbar, the lock file,
# the Tab order): sourced here when that check is not run, without its check.
if ! declare -F pe_locate_buttons >/dev/null; then
  pt_checks=("${extra_checks[@]}")
  # shellcheck source=/dev/null
  . "$(dirname "$0")/xcheck.d/082-parceledit.sh"
  extra_checks=("${pt_checks[@]}")
fi

# The edit toolbar's buttons used here, by their place in it.
pt_unsel=3 pt_switch=13 pt_add_lot=5 pt_add_numbers=8 pt_delete_numbers=9 pt_add_mouse=10 pt_delete_mouse=11
pt_check_area=14 pt_undo=16 pt_sel_mouse=18 pt_split=19 pt_replace_lot=21

# --- Where the example set's places are -----------------------------------------

# The map inside the document window (frame coordinates), up to its scroll
# bar.
pt_view=(5 96 995 590)
# The pixels of the map on the screenshot $1, one a line: "x y colour".
pt_pixels() {
  region_pixels "$1" "${pt_view[2]}x${pt_view[3]}+$((ox + pt_view[0]))+$((oy + pt_view[1]))"
}

# The map is drawn north up: a place of the example set's local coordinates
# (u north, v east, in metres from the sheet's south-west corner) shows at
# x = x480 - (480 - v) k, y = y720 + (720 - u) k; the sheet's north edge
# (u 720) and east edge (v 480) are the precinct boundary, drawn in magenta.
# The magenta pixels of the map on the screenshot $1: "left right top"
# (frame coordinates).
pt_magenta() {
  pt_pixels "$1" | awk -v x0="${pt_view[0]}" -v y0="${pt_view[1]}" '
    $3 == "800080" { n++; x = $1 + x0; y = $2 + y0
      if (n == 1 || x < l) l = x; if (n == 1 || x > r) r = x; if (n == 1 || y < t) t = y }
    END { if (n < 100) exit 1; print l, r, t }'
}
# The whole sheet shown (as the set opens, or after "Całość"): its west
# (v 0) and east (v 480) edges give the scale.
pt_calibrate_sheet() {
  local m
  m=($(pt_magenta "$1")) || fail "the precinct boundary does not show on $1"
  pt_x480=${m[1]}
  pt_y720=${m[2]}
  pt_k=$(awk -v l="${m[0]}" -v r="${m[1]}" 'BEGIN { print (r - l) / 480 }')
}
# Zoomed on the north-east corner: the east and north edges and the
# boundary between the building plots and the fields (v 316), the longest
# black column across the northern strip some 600 to 700 pixels west of
# the east edge, give the scale.
pt_calibrate_corner() {
  local m c
  m=($(pt_magenta "$1")) || fail "the precinct boundary does not show on $1"
  pt_x480=${m[1]}
  pt_y720=${m[2]}
  c=$(pt_pixels "$1" | awk -v x0="${pt_view[0]}" -v y0="${pt_view[1]}" -v top="${m[2]}" -v east="${m[1]}" '
    $3 == "000000" { x = $1 + x0; y = $2 + y0
      if (y > top + 5 && y < top + 85 && x > east - 760 && x < east - 560) count[x]++ }
    END { for (x in count) if (count[x] > best) { best = count[x]; at = x }; if (best < 50) exit 1; print at }') ||
    fail "the boundary between the plots and the fields does not show on $1"
  pt_k=$(awk -v c="$c" -v r="$pt_x480" 'BEGIN { print (r - c) / 164 }')
  [ "$(awk -v k="$pt_k" 'BEGIN { print (k > 3 && k < 6) }')" = 1 ] ||
    fail "the zoom on the corner of the sheet shows $pt_k pixels a metre"
}
# The frame point of the place u $1, v $2: "x y".
pt_at() {
  awk -v u="$1" -v v="$2" -v k="$pt_k" -v x="$pt_x480" -v y="$pt_y720" \
    'BEGIN { printf "%d %d\n", x - (480 - v) * k + 0.5, y + (720 - u) * k + 0.5 }'
}

# The places used, from the example set's builder (local metres): points
# of the strips 155 and 154 and their parcels' inner points (where their
# numbers stand), and points of the strip 114 at the crossing.
declare -A pt_places=(
  [1]="346 234" [2]="354 226" [49]="326.46 164"
  [174]="671.35 316" [176]="696.74 246" [177]="696.74 316" [180]="720 316" [181]="720 480"
  [154/1]="684.04 286" [154/2]="684.04 376" [155/2]="708.37 376")
pt_place() { pt_at ${pt_places[$1]}; }
# The segment between the places $1 and $2: "x1 y1 x2 y2".
pt_segment() { echo "$(pt_place "$1") $(pt_place "$2")"; }

# --- What the map shows ----------------------------------------------------------

# The colours about nine points along the segment ($2 $3 to $4 $5, frame
# coordinates) on the screenshot $1, at a tenth of it, two tenths, ... nine
# tenths: "sample colour" for every colour of the 3 by 3 pixels about each.
pt_samples() {
  local l t w h
  l=$(($2 < $4 ? $2 : $4))
  t=$(($3 < $5 ? $3 : $5))
  w=$((($2 > $4 ? $2 - $4 : $4 - $2) + 5))
  h=$((($3 > $5 ? $3 - $5 : $5 - $3) + 5))
  region_txt "$1" "${w}x${h}+$((ox + l - 2))+$((oy + t - 2))" |
    awk -F'[,: ]+' -v x1="$(($2 - l + 2))" -v y1="$(($3 - t + 2))" -v x2="$(($4 - l + 2))" -v y2="$(($5 - t + 2))" '
      NR > 1 { colour = $0; sub(/.*#/, "", colour); sub(/ .*/, "", colour); pixel[$1 "," $2] = colour }
      END {
        for (i = 1; i <= 9; i++) {
          sx = int(x1 + (x2 - x1) * i / 10 + 0.5); sy = int(y1 + (y2 - y1) * i / 10 + 0.5)
          for (dx = -1; dx <= 1; dx++) for (dy = -1; dy <= 1; dy++) {
            c = pixel[(sx + dx) "," (sy + dy)]
            if (c != "" && !((i, c) in seen)) { seen[i, c] = 1; print i, c }
          }
        }
      }'
}
# How many of the nine points along the segment $2 to $5 show the colour
# $6 on the screenshot $1.
pt_line_has() { pt_samples "$@" | awk -v c="$6" '$2 == c { n++ } END { print n + 0 }'; }
# The colour that seven or more of the nine points along the segment $3 to
# $6 show on the screenshot $2 and two or fewer on $1 (the most shown).
pt_line_colour() {
  awk 'NR == FNR { before[$2]++; next } { after[$2]++ }
    END { for (c in after) if (after[c] >= 7 && before[c] + 0 <= 2 && after[c] > best) { best = after[c]; at = c }
      if (best == 0) exit 1; print at }' <(pt_samples "$1" "${@:3}") <(pt_samples "$2" "${@:3}")
}
# Pixels that differ between the screenshots $1 and $2 over the whole map.
pt_map_differ() { differ "$1" "$2" "${pt_view[@]}"; }

# A visible window of the program other than the frame and the window $1.
pt_other_window() {
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [ "$w" != "$frame" ] && [ "$w" != "${1:-}" ] && { echo "$w"; return 0; }
  done
  return 1
}
# Whether this workstation holds the parcel name $1 in the lock file.
pt_holds() { pe_mine L | grep -x -F -q "$1"; }

# The Tab order of the window captioned $1 as pe_tab_cycle checks it, for
# windows with an edit: its blinking caret may be on in one screenshot and
# off in the other, so up to 30 pixels may differ where the focus is the
# same (a focus frame that moved changes far more, at least 40).
pt_tab_cycle() { pe_tab_moved=40 pe_tab_same=30 pe_tab_cycle "$@"; }

# --- 1. Editing on, zoomed, two parcels locked with their neighbours ----------------

pt_start() {
  pe_show_toolbar
  pe_locate_buttons pe-toolbar
  pt_calibrate_sheet pe-toolbar
  pe_click_button "$pt_switch"
  activate_frame
  key alt+d l n
  pe_settled pt-editing
  pe_no_other_window "switching editing on"
  key ctrl+F3
  sleep 0.3
  click_at $(pt_at 718 236)
  click_at $(pt_at 640 492)
  pe_settled pt-zoomed
  pe_no_other_window "the zoom on the corner of the sheet"
  pt_calibrate_corner pt-zoomed
}

pt_lock() {
  local lot
  pe_click_button "$pt_sel_mouse"
  click_at $(pt_at 708 420)
  click_at $(pt_at 684 266)
  pe_click_button "$pt_sel_mouse"
  pe_settled pt-locked
  pe_no_other_window "locking 155/2 and 154/1"
  for lot in 155/1 155/2 154/1 154/2; do
    pt_holds "0012-$lot" || fail "pointing 155/2 and 154/1 did not lock 0012-$lot: $(pe_locked)"
  done
  # The edited colour: the side between the plot and the field of 155.
  pt_edited=$(pt_line_colour pt-zoomed pt-locked $(pt_segment 180 177)) ||
    fail "the side of 155/1 and 155/2 did not take the edited colour"
}

# CheckArea, a click inside 155/2: the closed area its connections make is
# measured in "Pomiar powierzchni"; Enter closes it and the tool stays for
# the next area, which Escape closes with the tool; the map as before.
pt_check_area() {
  local n
  pe_click_button "$pt_check_area"
  click_at $(pt_at 708 420)
  take_window "Pomiar powierzchni" "from CheckArea inside 155/2"
  check_window_shows "$win" pt-area "the window \"Pomiar powierzchni\""
  key Return
  wait_for 100 no_window "Pomiar powierzchni" || fail "Enter left \"Pomiar powierzchni\" open"
  activate_frame
  click_at $(pt_at 708 420)
  take_window "Pomiar powierzchni" "from CheckArea inside 155/2 again"
  key Escape
  wait_for 100 no_window "Pomiar powierzchni" || fail "Escape left \"Pomiar powierzchni\" open"
  activate_frame
  pe_settled pt-area-done
  pe_no_other_window "measuring 155/2"
  n=$(pt_map_differ pt-locked pt-area-done)
  [ "$n" -le 5 ] || fail "measuring 155/2 left the map changed ($n pixels)"
}

# --- 2. to 5. The connection tools -------------------------------------------------

# AddByMouse from the corner 0012-181 to 0012-177, each click 4 pixels south
# of its point.
pt_add_by_mouse() {
  local seg n
  seg=($(pt_segment 181 177))
  pe_click_button "$pt_add_mouse"
  click_at "${seg[0]}" $((seg[1] + 4))
  click_at "${seg[2]}" $((seg[3] + 4))
  pe_click_button "$pt_add_mouse"
  pe_settled pt-added
  pe_no_other_window "adding a connection by mouse"
  pt_new=$(pt_line_colour pt-locked pt-added "${seg[@]}") ||
    fail "two clicks with AddByMouse drew no connection from 0012-181 to 0012-177"
  [ "$pt_new" != "$pt_edited" ] || fail "the new connection is drawn in the edited colour $pt_new"
  n=$(pt_line_has pt-added "${seg[0]}" $((seg[1] + 4)) "${seg[2]}" $((seg[3] + 4)) "$pt_new")
  [ "$n" -le 1 ] || fail "the new connection runs along the clicks, not between the points ($n of 9 places)"
}

# DeleteByMouse on the middle of 0012-180 to 0012-177 and of 0012-177 to
# 0012-174.
pt_delete_by_mouse() {
  local a b n seg
  a=($(pt_segment 180 177))
  b=($(pt_segment 177 174))
  pe_click_button "$pt_delete_mouse"
  click_at $(((a[0] + a[2]) / 2 + 1)) $(((a[1] + a[3]) / 2))
  click_at $(((b[0] + b[2]) / 2 + 1)) $(((b[1] + b[3]) / 2))
  pe_click_button "$pt_delete_mouse"
  pe_settled pt-deleted
  pe_no_other_window "deleting two connections by mouse"
  for seg in "180 177" "177 174"; do
    n=$(pt_line_has pt-deleted $(pt_segment $seg) "$pt_edited")
    [ "$n" -le 1 ] || fail "DeleteByMouse left the connection from 0012-${seg% *} to 0012-${seg#* } on the map ($n of 9 places)"
  done
  n=$(pt_line_has pt-deleted $(pt_segment 176 177) "$pt_edited")
  [ "$n" -ge 7 ] || fail "DeleteByMouse erased the side 0012-176 to 0012-177 too ($n of 9 places left)"
  [ "$(pe_colour_pixels pt-deleted "$pt_undo")" -ge 5 ] || fail "UndoDelete is not enabled after a deletion"
}

# "Dodawanie połączeń": Tab order, the connection 0012-180 to 0012-174 by
# Enter, Escape. "Usuwanie połączeń": Tab order, Enter on empty fields,
# Escape.
pt_by_numbers() {
  local n box
  pe_click_button "$pt_add_numbers"
  take_window "Dodawanie połączeń" "from AddByNumbers"
  check_window_shows "$win" pt-add-numbers "the window \"Dodawanie połączeń\""
  pt_tab_cycle "Dodawanie połączeń" pt-add-numbers 4
  # Five Tabs left the focus in the second field: back to the first.
  key shift+Tab
  type_text 0012-180
  key Tab
  type_text 0012-174
  key Return
  sleep 0.5
  visible "Dodawanie połączeń" >/dev/null || fail "Enter (\"Dodaj\") closed \"Dodawanie połączeń\""
  pt_other_window "$win" >/dev/null && fail "adding 0012-180 to 0012-174 by numbers showed a message"
  key Escape
  wait_for 100 no_window "Dodawanie połączeń" || fail "Escape left \"Dodawanie połączeń\" open"
  activate_frame
  pe_settled pt-by-numbers
  pe_no_other_window "closing \"Dodawanie połączeń\""
  n=$(pt_line_has pt-by-numbers $(pt_segment 180 174) "$pt_new")
  [ "$n" -ge 8 ] || fail "\"Dodawanie połączeń\" added no connection from 0012-180 to 0012-174 ($n of 9 places)"

  pe_click_button "$pt_delete_numbers"
  take_window "Usuwanie połączeń" "from DeleteByNumbers"
  check_window_shows "$win" pt-delete-numbers "the window \"Usuwanie połączeń\""
  pt_tab_cycle "Usuwanie połączeń" pt-delete-numbers 4
  key shift+Tab
  key Return
  wait_for 50 pt_other_window "$win" || fail "Enter with no point numbers in \"Usuwanie połączeń\" said nothing"
  box=$(pt_other_window "$win")
  timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  sleep 0.3
  key Return
  wait_for 50 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x -e $frame -e $win" ||
    fail "Enter did not close the message of \"Usuwanie połączeń\""
  visible "Usuwanie połączeń" >/dev/null || fail "the message closed \"Usuwanie połączeń\" too"
  timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 0.3
  key Escape
  wait_for 100 no_window "Usuwanie połączeń" || fail "Escape left \"Usuwanie połączeń\" open"
  activate_frame
  pe_settled pt-by-numbers-closed
  n=$(pt_map_differ pt-by-numbers pt-by-numbers-closed)
  [ "$n" -le 5 ] || fail "\"Usuwanie połączeń\" closed with nothing done changed the map ($n pixels)"
}

# DivideConnection at 0012-177; DeleteByMouse on the southern half; UndoDelete.
pt_split_and_undo() {
  local p b n
  p=($(pt_place 177))
  pe_click_button "$pt_split"
  click_at $((p[0] + 1)) $((p[1] + 1))
  pe_click_button "$pt_split"
  pe_settled pt-split
  pe_no_other_window "splitting the connection at 0012-177"
  n=$(pt_line_has pt-split $(pt_segment 180 174) "$pt_new")
  [ "$n" -ge 8 ] || fail "the split at 0012-177 left the connection from 0012-180 to 0012-174 off the map ($n of 9 places)"

  b=($(pt_segment 177 174))
  pe_click_button "$pt_delete_mouse"
  click_at $(((b[0] + b[2]) / 2 + 1)) $(((b[1] + b[3]) / 2))
  pe_click_button "$pt_delete_mouse"
  pe_settled pt-half-deleted
  pe_no_other_window "deleting the southern half"
  n=$(pt_line_has pt-half-deleted "${b[@]}" "$pt_new")
  [ "$n" -le 1 ] || fail "DeleteByMouse left the southern half of the split connection ($n of 9 places)"
  n=$(pt_line_has pt-half-deleted $(pt_segment 180 177) "$pt_new")
  [ "$n" -ge 8 ] || fail "DeleteByMouse on the southern half took the northern one too: the split made no two connections ($n of 9 places left)"

  [ "$(pe_colour_pixels pt-half-deleted "$pt_undo")" -ge 5 ] || fail "UndoDelete is not enabled after the deletion"
  pe_click_button "$pt_undo"
  pe_settled pt-undone
  pe_no_other_window "UndoDelete"
  n=$(pt_line_has pt-undone "${b[@]}" "$pt_new")
  [ "$n" -ge 8 ] || fail "UndoDelete did not bring the southern half back ($n of 9 places)"
  n=$(pt_map_differ pt-split pt-undone)
  [ "$n" -le 10 ] || fail "after UndoDelete the map is not as after the split ($n pixels differ)"
  [ "$(pe_colour_pixels pt-undone "$pt_undo")" -eq 0 ] || fail "UndoDelete stays enabled with nothing left to undo"
}

# --- 6. A parcel added through the text palette -------------------------------------

# AddLotName pressed: "Dodaj numer działki" taken (screenshot $1).
pt_open_add_lot() {
  activate_frame
  pe_click_button "$pt_add_lot"
  take_window "Dodaj numer działki" "from AddLotName"
  check_window_shows "$win" "$1" "the window \"Dodaj numer działki\""
}
# The window closed ($1 how), nothing placed: no tool follows the pointer,
# the map as on $2.
pt_add_lot_closed() {
  local n
  wait_for 100 no_window "Dodaj numer działki" || fail "$1 left \"Dodaj numer działki\" open"
  activate_frame
  pe_settled pt-add-lot-closed
  pe_no_other_window "$1 in \"Dodaj numer działki\""
  n=$(pt_map_differ "$2" pt-add-lot-closed)
  [ "$n" -le 5 ] || fail "$1 in \"Dodaj numer działki\" changed the map ($n pixels)"
}

pt_add_lot() {
  local size at n
  pe_settled pt-before-lot
  pt_open_add_lot pt-add-lot
  pt_tab_cycle "Dodaj numer działki" pt-add-lot 3
  key Escape
  pt_add_lot_closed Escape pt-before-lot
  # A click outside the palette reaches it: it closes.
  pt_open_add_lot pt-add-lot-outside
  click_at 900 600
  pt_add_lot_closed "a click outside" pt-before-lot
  # A right click inside it.
  pt_open_add_lot pt-add-lot-right
  size=($(pe_window_size "Dodaj numer działki"))
  timeout 5 xdotool mousemove --window "$win" $((size[0] / 2)) 10 click 3
  sleep 0.4
  pt_add_lot_closed "a right click" pt-before-lot

  pt_open_add_lot pt-add-lot-typed
  type_text 0012-155/3
  key Return
  wait_for 100 no_window "Dodaj numer działki" || fail "Enter (OK) left \"Dodaj numer działki\" open"
  activate_frame
  pe_no_other_window "0012-155/3 taken by \"Dodaj numer działki\""
  # The number follows the pointer: where the pointer stands, right and
  # below it (the number hangs from its top left corner), the map shows
  # the number's strokes, gone when the pointer moves on.
  at=($(pt_at 703 400))
  mouse_to $((at[0] - 40)) "${at[1]}"
  mouse_to "${at[0]}" "${at[1]}"
  shot pt-lot-follows
  mouse_to $((at[0] + 120)) $((at[1] + 60))
  shot pt-lot-moved
  n=$(differ pt-lot-follows pt-lot-moved $((at[0] + 3)) $((at[1] + 3)) 60 12)
  [ "$n" -ge 40 ] || fail "the number 0012-155/3 does not follow the pointer over the map ($n pixels of it)"
  click_at "${at[0]}" "${at[1]}"
  pe_settled pt-lot-added
  pe_no_other_window "placing 0012-155/3"
  n=$(differ pt-undone pt-lot-added $((at[0] + 3)) $((at[1] + 3)) 60 12)
  [ "$n" -ge 40 ] || fail "the placed number 0012-155/3 does not show ($n pixels)"
  pt_holds 0012-155/3 || fail "the placed parcel's number 0012-155/3 is not locked while editing: $(pe_locked)"
}

# --- 7. A parcel replaced through the number generator ------------------------------

# ReplaceLotName down, a click on the number of the parcel $1: the
# generator taken (screenshot $2).
pt_open_generator() {
  activate_frame
  click_at $(pt_place "$1")
  take_window "Generacja numerów działki po podziale" "from ReplaceLotName on the number of $1"
  check_window_shows "$win" "$2" "the window \"Generacja numerów działki po podziale\""
}

pt_replace_lot() {
  local a b n old
  pe_click_button "$pt_replace_lot"
  pe_settled pt-before-replace
  pt_open_generator 154/2 pt-generator
  pt_tab_cycle "Generacja numerów działki po podziale" pt-generator 4 1
  key Escape
  wait_for 100 no_window "Generacja numerów działki po podziale" || fail "Escape left the generator open"
  activate_frame
  pe_settled pt-generator-closed
  pe_no_other_window "Escape in the generator"
  n=$(pt_map_differ pt-before-replace pt-generator-closed)
  [ "$n" -le 5 ] || fail "Escape in the generator changed the map ($n pixels)"

  # The grid has the focus, on its first row: a typed number replaces the
  # row's text, Down goes on to the second row, Enter is OK.
  pt_open_generator 154/2 pt-generator-typed
  type_text 0012-154/3
  key Down
  type_text 0012-154/4
  key Return
  wait_for 100 no_window "Generacja numerów działki po podziale" || fail "Enter (OK) left the generator open"
  activate_frame
  pe_no_other_window "the numbers 0012-154/3 and 0012-154/4 taken"
  pt_holds 0012-154/3 && pt_holds 0012-154/4 || fail "the numbers to place are not locked: $(pe_locked)"
  a=($(pt_at 690 340))
  b=($(pt_at 678 420))
  mouse_to "${a[0]}" "${a[1]}"
  click_at "${a[0]}" "${a[1]}"
  mouse_to $((b[0] - 60)) "${b[1]}"
  timeout 5 xdotool click 3
  take_window "Modyfikacja justyfikacji i odnośnika" "on a right click while placing"
  check_window_shows "$win" pt-modlot "the window \"Modyfikacja justyfikacji i odnośnika\""
  pt_tab_cycle "Modyfikacja justyfikacji i odnośnika" pt-modlot 2
  # Three Tabs left the focus on "Anuluj": back to OK.
  key shift+Tab
  key Return
  wait_for 100 no_window "Modyfikacja justyfikacji i odnośnika" || fail "Enter (OK) left \"Modyfikacja justyfikacji i odnośnika\" open"
  activate_frame
  mouse_to "${b[0]}" "${b[1]}"
  click_at "${b[0]}" "${b[1]}"
  pe_settled pt-replaced
  pe_no_other_window "placing the second number"
  for place in "${a[*]}" "${b[*]}"; do
    set -- $place
    n=$(differ pt-before-replace pt-replaced $(($1 + 3)) $(($2 + 3)) 60 12)
    [ "$n" -ge 40 ] || fail "a number placed at $1, $2 does not show ($n pixels)"
  done
  old=($(pt_place 154/2))
  n=$(differ pt-before-replace pt-replaced $((old[0] - 30)) $((old[1] - 6)) 60 12)
  [ "$n" -ge 30 ] || fail "the number 154/2 still shows after its parcel was replaced ($n pixels changed)"
  pt_holds 0012-154/3 && pt_holds 0012-154/4 || fail "the placed numbers are not locked while editing: $(pe_locked)"
  pt_holds 0012-154/2 || fail "the replaced parcel's number 0012-154/2 was given back before the release: $(pe_locked)"

  # The number of 154/1 by one number; Escape while placing.
  # The second row deleted (Down to it, Ctrl+Del): one number.
  pt_open_generator 154/1 pt-generator-one
  key Down ctrl+Delete
  type_text 0012-154/5
  key Return
  wait_for 100 no_window "Generacja numerów działki po podziale" || fail "Enter (OK) left the generator open"
  activate_frame
  pt_holds 0012-154/5 || fail "the number to place 0012-154/5 is not locked: $(pe_locked)"
  mouse_to "${a[0]}" $((a[1] + 40))
  timeout 5 xdotool click 3
  take_window "Modyfikacja justyfikacji i odnośnika" "on a right click while placing"
  key Escape
  wait_for 100 no_window "Modyfikacja justyfikacji i odnośnika" || fail "Escape left \"Modyfikacja justyfikacji i odnośnika\" open"
  activate_frame
  pe_settled pt-replace-given-up
  pe_no_other_window "Escape while placing"
  pt_holds 0012-154/5 && fail "the number 0012-154/5 stays locked after the placing was given up: $(pe_locked)"
  n=$(pt_map_differ pt-replaced pt-replace-given-up)
  [ "$n" -le 5 ] || fail "the placing given up changed the map ($n pixels)"
  pe_click_button "$pt_replace_lot"
}

# --- 8. Released ----------------------------------------------------------------------

# UnSel with changes: "Tak" to the question; the map as on the screenshot
# $1 (before the locking), nothing of this workstation locked.
pt_release() {
  local box n
  activate_frame
  pe_click_button "$pt_unsel"
  wait_for 100 pt_other_window || fail "UnSel with changes asked nothing"
  box=$(pt_other_window)
  timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  sleep 0.3
  key alt+t
  wait_for 100 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x $frame" ||
    fail "\"Tak\" did not close the question of UnSel"
  activate_frame
  pe_settled pt-released
  n=$(pt_map_differ "$1" pt-released)
  [ "$n" -le 5 ] || fail "UnSel did not bring the map back as before the locking ($n pixels differ)"
  [ -z "$(pe_mine P)$(pe_mine L)" ] || fail "UnSel left names of this workstation in the lock file: $(pe_locked)"
}

# --- 9. The point chooser ----------------------------------------------------------

# The whole sheet again ("Całość", Ctrl+F2); 0012-114, the strip at the
# crossing's south-west corner, locked with SelByMouse. Its corner points
# 0012-1 and 0012-2, on either end of the road parcel's arc, lie some three
# pixels either side of the middle between them at this scale: AddByMouse
# clicked there opens "Wybór punktu".
pt_point_chooser() {
  local mid n
  activate_frame
  key ctrl+F2
  pe_settled pt-whole
  pt_calibrate_sheet pt-whole
  pe_click_button "$pt_sel_mouse"
  click_at $(pt_at 340 184)
  pe_click_button "$pt_sel_mouse"
  pe_settled pt-corner-locked
  pe_no_other_window "locking 0012-114"
  pt_holds 0012-114 || fail "pointing 0012-114 did not lock it: $(pe_locked)"
  mid=($(pt_at 350 230))
  pe_click_button "$pt_add_mouse"
  click_at "${mid[@]}"
  take_window "Wybór punktu" "from AddByMouse between 0012-1 and 0012-2"
  check_window_shows "$win" pt-chooser "the window \"Wybór punktu\""
  pt_tab_cycle "Wybór punktu" pt-chooser 3
  key Escape
  wait_for 100 no_window "Wybór punktu" || fail "Escape left \"Wybór punktu\" open"
  activate_frame
  # Nothing taken: the tool waits for a first point again. The second
  # entry chosen (Down) and taken by Enter: the connection starts there.
  click_at "${mid[@]}"
  take_window "Wybór punktu" "from AddByMouse between 0012-1 and 0012-2 again"
  key Down Return
  wait_for 100 no_window "Wybór punktu" || fail "Enter left \"Wybór punktu\" open"
  activate_frame
  click_at $(pt_at 326.46 164)
  pe_click_button "$pt_add_mouse"
  pe_settled pt-chosen
  pe_no_other_window "adding a connection from the chosen point"
  n=$(pt_line_has pt-chosen $(pt_segment 2 49) "$pt_new")
  [ "$n" -ge 7 ] || fail "the connection does not start at the point chosen in \"Wybór punktu\", 0012-2 ($n of 9 places)"
  # The two lines meet at 0012-49: the places near it show both.
  n=$(pt_line_has pt-chosen $(pt_segment 1 49) "$pt_new")
  [ "$n" -le 4 ] || fail "the connection starts at 0012-1, not at the point chosen in \"Wybór punktu\" ($n of 9 places)"
  pt_release pt-whole
}

check_parcel_tools() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the parcel tools are left out"; return 0; }
  open_fresh_set parceltools
  map_origin
  pt_start
  pt_lock
  pt_check_area
  pt_add_by_mouse
  pt_delete_by_mouse
  pt_by_numbers
  pt_split_and_undo
  pt_add_lot
  pt_replace_lot
  pt_release pt-zoomed
  pt_point_chooser
  close_set_unchanged "the parcel tools"
}
extra_checks+=(check_parcel_tools)
