# The toolbar "Wydruk numerów działek i konturów" on a fresh example set, by
# mouse and keyboard: its buttons have no menu twins and are clicked where
# their pictures stand.
#
# 1. The parcel and contour toolbars shown (Alt+D, L, L and Alt+D, O, L),
#    then this one ("Pokaż listwę przygotowania do &wydruku", Alt+M, L, W)
#    in a row of its own; its six buttons found by their pictures. The map
#    zoomed out (Page Down) and on the southern half of the sheet
#    ("Powiększ obszar", Ctrl+F3, two clicks), the parcel and contour
#    numbers shown (Alt+D, L, N and Alt+D, O, N). The contours of the
#    strips 101 to 103 read ("Wybór konturów klasy&fikacyjnych przez
#    wskazanie", Alt+D, F, two clicks round them): their numbers show.
# 2. "Wybór baz działek i konturów" opens "Wybierz bazy do wyszukiwań": its
#    Tab order goes round the list, OK and "Anuluj"; Space on the main base
#    (the first item, current) unticks it and Escape closes the window:
#    opened again, every base is ticked as at first. Space and Enter (OK):
#    opened again the main base shows unticked; Space ticks it again and
#    Enter keeps that.
# 3. "Wstaw numer działki lub konturu", a click inside the plot of the strip
#    101: a popup offers the parcel's and the contour's number, Down and
#    Enter insert the first at the click; a click inside its field, the
#    second item clicked; a click inside a field north of the contours (one
#    parcel) inserts its number at once.
# 4. "Przesuń wstawiony numer działki lub konturu": a click on the first
#    inserted number and one 60 pixels east place it there; taken again, a
#    right click opens "Modyfikacja justyfikacji i odnośnika", whose Escape
#    cancels the move: the number is back where it was.
# 5. "Usuń wstawiony numer działki lub konturu" on the second number: it
#    goes. 6. "Pokaż lub ukryj wstawione numery ..." hides the first
#    number and shows it again. 7. "Usuń wszystkie wstawione numery ..."
#    clears it. The inserted numbers are never written: the parcel and the
#    contour base's files are as they were at the end.
#
# Sourced by scripts/xcheck.

# The helpers of the parcel tools' check (the places of the example set),
# sourced here when that check is not run, without its check.
if ! declare -F pt_at >/dev/null; then
  ln_checks=("${extra_checks[@]}")
  # shellcheck source=/dev/null
  . "$(dirname "$0")/xcheck.d/083-parceltools.sh"
  extra_checks=("${ln_checks[@]}")
fi

# The parcel and the contour base's files but the lock files: "sum name".
ln_base_sums() { (cd "$work" && find dzialki kontury -type f ! -name '*.loc' | sort | xargs md5sum); }

# The magenta pixels (the precinct boundary) of the map on the screenshot
# $1: "left right top bottom" (frame coordinates).
ln_magenta() {
  pt_pixels "$1" | awk -v x0="${pt_view[0]}" -v y0="${pt_view[1]}" '
    $3 == "800080" { n++; x = $1 + x0; y = $2 + y0
      if (n == 1 || x < l) l = x; if (n == 1 || x > r) r = x; if (n == 1 || y < t) t = y; if (n == 1 || y > b) b = y }
    END { if (n < 100) exit 1; print l, r, t, b }'
}

# The toolbar's row: the first strip under the menu bar that changed at the
# left between the screenshots $1 and $2 (ln_top); its buttons' pictures
# on $2: runs of columns off the toolbar's surface at least 8 wide (the
# grip, narrower, left out), their centres in ln_bx, in the toolbar's order.
ln_locate_buttons() {
  ln_top=$(first_changed_strip "$1" "$2" 30 140)
  [ -n "$ln_top" ] || fail "\"Pokaż listwę przygotowania do wydruku\" did not show a toolbar in a row of its own"
  ln_bx=($(region_txt "$2" "300x22+$ox+$((oy + ln_top))" | awk -F'[,: ]+' '
    NR > 1 { colour = $0; sub(/.*#/, "", colour); sub(/ .*/, "", colour); c[$1 "," $2] = colour; count[colour]++ }
    END {
      for (k in count) if (count[k] > most) { most = count[k]; surface = k }
      # A column of a picture: some pixels off the surface, not a whole
      # edge of a button.
      for (x = 0; x < 300; x++) { n = 0; for (y = 0; y < 22; y++) if (c[x "," y] != surface) n++; ink[x] = n > 1 && n < 20 }
      start = -1
      for (x = 0; x <= 300; x++) {
        if (ink[x] && start < 0) start = x
        if (!ink[x] && start >= 0) { if (x - start >= 8) printf "%d ", (start + x - 1) / 2; start = -1 }
      }
    }'))
  [ "${#ln_bx[@]}" -eq 6 ] || fail "the toolbar \"Wydruk numerów działek i konturów\" shows ${#ln_bx[@]} button pictures, not 6 (at ${ln_bx[*]})"
  ln_by=$((ln_top + 11))
}
# Clicks the button $1 (341 to 346).
ln_button() { click_at "${ln_bx[$(($1 - 341))]}" "$ln_by"; }
ln_button_differ() { differ "$1" "$2" $((ln_bx[$3 - 341] - 11)) $((ln_by - 11)) 23 23; }
# The region of an inserted number at the frame point ($1, $2).
ln_label() { echo "$(($1 - 32)) $(($2 - 9)) 64 18"; }

# Pixels of the colour $6 (RRGGBB) on the screenshot $1 in the frame's
# region x $2, y $3, $4 wide and $5 high.
ln_colour_count() {
  region_txt "$1" "${4}x${5}+$((ox + $2))+$((oy + $3))" |
    grep -c -i "#$6" || true
}
# The pixels of the colour $3 that the screenshot $2 has more than $1 in
# the region of an inserted number at ($4, $5).
ln_colour_gain() {
  echo $(($(ln_colour_count "$2" $(ln_label "$4" "$5") "$3") - $(ln_colour_count "$1" $(ln_label "$4" "$5") "$3")))
}

# --- 1. The toolbar, the zoom, the numbers -----------------------------------------

ln_start() {
  local m n
  activate_frame
  map_origin
  key alt+d l l
  key alt+d o l
  pe_settled ln-toolbars
  key alt+m l w
  pe_settled ln-toolbar
  ln_locate_buttons ln-toolbars ln-toolbar
  key Next
  pe_settled ln-out
  m=($(ln_magenta ln-out)) || fail "the precinct boundary does not show on the map zoomed out"
  pt_k=$(awk -v l="${m[0]}" -v r="${m[1]}" 'BEGIN { print (r - l) / 480 }')
  pt_x480=${m[1]} pt_y720=${m[2]}
  key ctrl+F3
  sleep 0.3
  click_at $(pt_at 250 -5)
  click_at $(pt_at -5 485)
  pe_settled ln-zoomed
  pe_no_other_window "the zoom on the southern half of the sheet"
  # The west, east and south edges of the sheet give the scale.
  m=($(ln_magenta ln-zoomed)) || fail "the precinct boundary does not show on the zoomed map"
  pt_k=$(awk -v l="${m[0]}" -v r="${m[1]}" 'BEGIN { print (r - l) / 480 }')
  [ "$(awk -v k="$pt_k" 'BEGIN { print (k > 1.5 && k < 3) }')" = 1 ] || fail "the zoom shows $pt_k pixels a metre"
  pt_x480=${m[1]}
  pt_y720=$(awk -v b="${m[3]}" -v k="$pt_k" 'BEGIN { printf "%d", b - 720 * k + 0.5 }')
  key alt+d l n
  key alt+d o n
  pe_settled ln-lot-numbers
  # The contours of the strips 101 to 103 read ("Wybór konturów
  # klasy&fikacyjnych przez wskazanie", Alt+D, F, two clicks round them):
  # their numbers show.
  key alt+d f
  sleep 0.3
  click_at $(pt_at 110 2)
  mouse_to $(pt_at 50 120)
  click_at $(pt_at -3 245)
  pe_no_other_window "reading the contours"
  pe_settled ln-contours
  n=$(differ ln-lot-numbers ln-contours $(pt_at 100 0) $(awk -v k="$pt_k" 'BEGIN { printf "%d %d", 234 * k, 100 * k }'))
  [ "$n" -ge 100 ] || fail "the contours read with their numbers shown changed the map of the strips 101 to 103 too little ($n pixels)"
  # Drawn in full ("Pokaż &całe numery punktów" chosen again), as after
  # "Usuń wszystkie wstawione numery".
  key alt+u n c
  pe_settled ln-numbers
}

# --- 2. The choice of bases ---------------------------------------------------------

ln_open_bases() {
  activate_frame
  ln_button 346
  take_window "Wybierz bazy do wyszukiwań" "from \"Wybór baz działek i konturów\""
  check_window_shows "$win" "$1" "the window \"Wybierz bazy do wyszukiwań\""
}
# Space on the list's first item, the main base (current when the window
# opens), ticks or unticks its box.
ln_toggle_main() {
  key space
  sleep 0.3
}
ln_bases() {
  local size n
  ln_open_bases ln-bases
  pe_tab_cycle "Wybierz bazy do wyszukiwań" ln-bases 3
  size=($(pe_window_size "Wybierz bazy do wyszukiwań"))
  # Four Tabs left the focus on OK: back to the list.
  key shift+Tab
  shot ln-bases-first
  ln_toggle_main
  sleep 0.3
  shot ln-bases-unticked
  n=$(window_differ ln-bases-first ln-bases-unticked 0 0 "${size[@]}")
  [ "$n" -ge 20 ] || fail "Space on the main base in the list of bases changed nothing ($n pixels)"
  key Escape
  ln_closed "Wybierz bazy do wyszukiwań" Escape
  ln_open_bases ln-bases-escaped
  n=$(window_differ ln-bases-first ln-bases-escaped 0 0 "${size[@]}")
  [ "$n" -le 5 ] || fail "Escape did not leave the choice of bases as it was ($n pixels differ)"
  ln_toggle_main
  key Return
  ln_closed "Wybierz bazy do wyszukiwań" "Enter (OK)"
  ln_open_bases ln-bases-kept
  n=$(window_differ ln-bases-unticked ln-bases-kept 0 0 "${size[@]}")
  [ "$n" -le 5 ] || fail "Enter (OK) did not keep the choice of bases ($n pixels differ from it)"
  ln_toggle_main
  key Return
  ln_closed "Wybierz bazy do wyszukiwań" "Enter (OK)"
  ln_open_bases ln-bases-back
  n=$(window_differ ln-bases-first ln-bases-back 0 0 "${size[@]}")
  [ "$n" -le 5 ] || fail "the main base ticked again does not show as at first ($n pixels differ)"
  key Escape
  ln_closed "Wybierz bazy do wyszukiwań" Escape
}
# The window captioned $1 closed ($2 how): it goes and the frame is
# active again with no other window.
ln_closed() {
  wait_for 100 no_window "$1" || fail "$2 left \"$1\" open"
  activate_frame
  pe_no_other_window "$2 in \"$1\""
}

# --- 3. Numbers inserted --------------------------------------------------------------

# After a click of the insertion inside a parcel and a contour: the popup
# of their numbers (a window of the program besides the frame) in
# ln_popup, which offers two numbers: it is higher than two rows of a
# menu. $1 says where, for the messages.
ln_popup_shows() {
  local height
  wait_for 50 pe_other_window || fail "the insertion $1 offered no choice of numbers"
  ln_popup=$(pe_other_window)
  height=$(timeout 5 xwininfo -id "$ln_popup" | sed -n 's/^ *Height: *//p')
  [ "${height:-0}" -ge 36 ] && [ "${height:-0}" -le 80 ] ||
    fail "the choice of numbers $1 is ${height:-no} pixels high, not two items"
  ln_popup_height=$height
}
ln_insert() {
  local n
  # Inside the plot of the strip 101 (the parcel and a contour), inside its
  # field (the same), inside a field north of the contours (a parcel alone).
  ln_a=($(pt_at 9 200)) ln_c=($(pt_at 9 60)) ln_b=($(pt_at 120 100))
  pe_settled ln-before-insert
  activate_frame
  ln_button 341
  pe_settled ln-add-down
  n=$(ln_button_differ ln-before-insert ln-add-down 341)
  [ "$n" -ge 10 ] || fail "a click on \"Wstaw numer działki lub konturu\" did not press it ($n pixels)"
  # The plot: the choice by keyboard, the first item (the parcel's number).
  click_at "${ln_a[@]}"
  ln_popup_shows "inside the plot of the strip 101"
  shot ln-popup
  key Down Return
  wait_for 50 sh -c "! xdotool search --onlyvisible --pid $program_pid | grep -v -x $frame" ||
    fail "Enter left the choice of numbers open"
  activate_frame
  # The field: the choice by the mouse, the second item (the contour's).
  click_at "${ln_c[@]}"
  ln_popup_shows "inside the field of the strip 101"
  timeout 5 xdotool mousemove --window "$ln_popup" 30 $((ln_popup_height * 3 / 4)) click 1
  wait_for 50 sh -c "! xdotool search --onlyvisible --pid $program_pid | grep -v -x $frame" ||
    fail "a click on the second number left the choice of numbers open"
  activate_frame
  # North of the contours a parcel alone: its number at once.
  click_at "${ln_b[@]}"
  pe_no_other_window "the insertion inside a field north of the contours"
  pe_settled ln-inserted
  # The parcel's number is drawn in black, the contour's in green.
  n=$(ln_colour_gain ln-before-insert ln-inserted 000000 "${ln_a[@]}")
  [ "$n" -ge 40 ] || fail "the parcel's number chosen by keyboard inside the plot of the strip 101 does not show ($n black pixels more)"
  n=$(ln_colour_gain ln-before-insert ln-inserted 00FF00 "${ln_a[@]}")
  [ "$n" -le 5 ] || fail "a contour's number shows where the parcel's was chosen by keyboard ($n green pixels more)"
  n=$(ln_colour_gain ln-before-insert ln-inserted 00FF00 "${ln_c[@]}")
  [ "$n" -ge 40 ] || fail "the contour's number chosen by the mouse inside the field of the strip 101 does not show ($n green pixels more)"
  n=$(differ ln-before-insert ln-inserted $(ln_label "${ln_b[@]}"))
  [ "$n" -ge 40 ] || fail "no number inserted inside the field north of the contours ($n pixels)"
  ln_button 341
  pe_settled ln-add-up
  n=$(ln_button_differ ln-before-insert ln-add-up 341)
  [ "$n" -le 5 ] || fail "a second click on \"Wstaw numer działki lub konturu\" left it pressed ($n pixels)"
}

# --- 4. A number moved ----------------------------------------------------------------

ln_move() {
  local n new
  new=($((ln_a[0] + 60)) "${ln_a[1]}")
  pe_settled ln-before-move
  activate_frame
  ln_button 342
  sleep 0.3
  click_at "${ln_a[@]}"
  mouse_to $((new[0] - 10)) "${new[1]}"
  click_at "${new[@]}"
  pe_no_other_window "placing the inserted number"
  # Drawn in full ("Pokaż &całe numery punktów" chosen again), the tool
  # staying.
  key alt+u n c
  pe_settled ln-moved
  n=$(differ ln-before-move ln-moved $(ln_label "${new[@]}"))
  [ "$n" -ge 40 ] || fail "the moved number does not show at its new place ($n pixels)"
  n=$(differ ln-before-move ln-moved $(ln_label "${ln_a[@]}"))
  [ "$n" -ge 40 ] || fail "the moved number stays at its old place ($n pixels changed)"
  # Taken again, the right click at the old place opens the leader window;
  # Escape there cancels the move: the number is back at its new place and
  # none shows where the right click was.
  click_at "${new[@]}"
  mouse_to "${ln_a[@]}"
  timeout 5 xdotool click 3
  take_window "Modyfikacja justyfikacji i odnośnika" "on a right click while an inserted number is held"
  check_window_shows "$win" ln-leader "the window \"Modyfikacja justyfikacji i odnośnika\""
  key Escape
  ln_closed "Modyfikacja justyfikacji i odnośnika" Escape
  key alt+u n c
  pe_settled ln-move-cancelled
  n=$(differ ln-moved ln-move-cancelled $(ln_label "${new[@]}"))
  [ "$n" -le 5 ] || fail "the number held when the move was cancelled is not back at its place ($n pixels differ)"
  n=$(differ ln-moved ln-move-cancelled $(ln_label "${ln_a[@]}"))
  [ "$n" -le 5 ] || fail "the cancelled move placed the number where the right click was ($n pixels)"
  ln_a=("${new[@]}")
}

# --- 5.-7. Deleted, hidden, shown, cleared --------------------------------------------

ln_delete_hide_clear() {
  local n
  pe_settled ln-before-delete
  activate_frame
  ln_button 343
  sleep 0.3
  click_at "${ln_b[@]}"
  pe_no_other_window "the deletion of the second number"
  ln_button 343
  pe_settled ln-deleted
  n=$(differ ln-before-delete ln-deleted $(ln_label "${ln_b[@]}"))
  [ "$n" -ge 40 ] || fail "\"Usuń wstawiony numer\" left the second number ($n pixels changed)"
  n=$(differ ln-before-delete ln-deleted $(ln_label "${ln_a[@]}"))
  [ "$n" -le 5 ] || fail "\"Usuń wstawiony numer\" changed the first number too ($n pixels)"
  ln_button 345
  pe_settled ln-hidden
  n=$(differ ln-deleted ln-hidden $(ln_label "${ln_a[@]}"))
  [ "$n" -ge 40 ] || fail "\"Pokaż lub ukryj wstawione numery\" did not hide the number ($n pixels)"
  ln_button 345
  pe_settled ln-shown
  n=$(differ ln-hidden ln-shown $(ln_label "${ln_a[@]}"))
  [ "$n" -ge 40 ] || fail "\"Pokaż lub ukryj wstawione numery\" did not show the number again ($n pixels)"
  ln_button 344
  pe_settled ln-cleared
  pe_no_other_window "\"Usuń wszystkie wstawione numery\""
  n=$(differ ln-shown ln-cleared $(ln_label "${ln_a[@]}"))
  [ "$n" -ge 40 ] || fail "\"Usuń wszystkie wstawione numery\" left the number ($n pixels changed)"
  n=$(pt_map_differ ln-numbers ln-cleared)
  [ "$n" -le 5 ] || fail "after \"Usuń wszystkie wstawione numery\" the map is not as before the insertions ($n pixels)"
}

check_lot_names() {
  local pt_view=(5 170 990 510) before
  [ -x "$builder" ] || { echo "xcheck: no $builder, the inserted numbers are left out"; return 0; }
  open_fresh_set lotnames
  before=$(ln_base_sums)
  ln_start
  ln_bases
  ln_insert
  ln_move
  ln_delete_hide_clear
  [ "$(ln_base_sums)" = "$before" ] || fail "the inserted numbers changed the parcel or the contour base's files"
  # The screenshots kept for a look when asked.
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/ln-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the inserted numbers"
}
extra_checks+=(check_lot_names)
