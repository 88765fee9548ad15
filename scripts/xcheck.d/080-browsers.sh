# The point and parcel browsers on a fresh example set, by keyboard and
# mouse. "&Przęglądanie punktów" of "P&unkty" (Alt+U, P) opens "Przeglądarka
# punktów" on the first points of the base; a click on the navigator's
# "page down" button and the Page Down key each show other rows, Ctrl+Page
# Up the first page again. Insert opens "Dodawanie punktu" (the
# survey-document window, when it asks for the active document first, is
# closed with Escape): "0012-;8001" with its coordinates and "Seryjne
# dodawanie punktów" ticked (Alt+D) adds a point and opens the window again
# with "0012-", where "8002" is added the same way and the third window is
# cancelled; the list then starts at the point added. Enter on it opens
# "Edycja punktu", where a new X and OK change its row; Delete and Enter
# (Yes to "Usunąć punkt ?") take it off the list. "&Przęglądanie działek" of
# "&Działki" (Alt+D, P) opens "Przeglądarka działek"; Enter opens "Edycja
# działki" on the first parcel, a new number and Enter change the first
# row. Escape closes each browser, and the set closes with its layer files
# as they were.
# Sourced by scripts/xcheck.

# The navigator's "page down" button of the point browser (the fifth of
# twelve under a grid 600 wide at 8, 8, 279 high), in client coordinates.
browsers_pagedown=(233 309)
# The first data row of the grids and the whole data area.
browsers_row1=(10 35 590 22)
browsers_rows=(10 35 590 240)

browsers_click() {
  timeout 5 xdotool mousemove "$((wx + $1))" "$((wy + $2))" click 1
  sleep 0.5
}
# The survey-document window, when it asks for the active document, closed.
browsers_skip_operats() {
  if wait_for 15 visible Operaty; then
    take_window Operaty "when the active document was asked for"
    key Escape
    wait_for 100 no_window Operaty || fail "Escape left \"Operaty\" open"
    sleep 0.3
  fi
}
# One point added in the open "Dodawanie punktu" (opened $4; screenshot
# suffix $5): number text $1, X $2, Y $3; in the first window (the next ones
# remember them) "Stabilizacja" and "Seryjne dodawanie punktów" ticked;
# Enter on "Stabilizacja" confirms.
browsers_add_point() {
  take_window "Dodawanie punktu" "$4"
  shot "browsers-add-$5"
  type_text "$1"
  key alt+x
  key ctrl+a
  type_text "$2"
  key alt+y
  key ctrl+a
  type_text "$3"
  if [ "$5" = 1 ]; then
    key alt+d
    key alt+s
  else
    # Twice: the box stays as remembered, the focus on it.
    key alt+s
    key alt+s
  fi
  key Return
  sleep 0.5
}

check_browsers() {
  local n
  open_fresh_set browsers
  map_origin

  # The point browser and its paging.
  key alt+u p
  take_window "Przeglądarka punktów" "after \"&Przęglądanie punktów\""
  check_window_shows "$win" browsers-points "the window \"Przeglądarka punktów\""
  shot browsers-page1
  browsers_click "${browsers_pagedown[@]}"
  shot browsers-page2
  n=$(window_differ browsers-page1 browsers-page2 "${browsers_rows[@]}")
  [ "$n" -ge 200 ] || fail "the navigator's page-down button showed the same rows ($n pixels changed)"
  key Next
  shot browsers-page3
  n=$(window_differ browsers-page2 browsers-page3 "${browsers_rows[@]}")
  [ "$n" -ge 200 ] || fail "Page Down showed the same rows ($n pixels changed)"
  key ctrl+Prior
  shot browsers-back
  n=$(window_differ browsers-page1 browsers-back "${browsers_rows[@]}")
  [ "$n" -le 50 ] || fail "Ctrl+Page Up did not come back to the first rows ($n pixels differ)"

  # Serial entry.
  key Insert
  browsers_skip_operats
  browsers_add_point "0012-;8001" "5000100" "4000100" "after Insert" 1
  browsers_add_point "8002" "5000110" "4000110" "again with serial entry" 2
  take_window "Dodawanie punktu" "a third time with serial entry"
  key Escape
  wait_for 100 no_window "Dodawanie punktu" || fail "Escape left \"Dodawanie punktu\" open"
  take_window "Przeglądarka punktów" "after the points were added"
  shot browsers-added
  n=$(window_differ browsers-back browsers-added "${browsers_row1[@]}")
  [ "$n" -ge 50 ] || fail "the list does not start at the point added ($n pixels changed in the first row)"

  # The point edited: a new X.
  key Return
  take_window "Edycja punktu" "after Enter on the point"
  key alt+x
  key ctrl+a
  type_text "5123456"
  key Return Return Return Return
  wait_for 100 no_window "Edycja punktu" || fail "Enter did not close \"Edycja punktu\""
  take_window "Przeglądarka punktów" "after the edit"
  shot browsers-edited
  n=$(window_differ browsers-added browsers-edited "${browsers_row1[@]}")
  [ "$n" -ge 20 ] || fail "the edited point's row did not change ($n pixels changed)"

  # The point deleted.
  key Delete
  sleep 1
  key Return
  sleep 1
  take_window "Przeglądarka punktów" "after the delete"
  shot browsers-deleted
  n=$(window_differ browsers-edited browsers-deleted "${browsers_row1[@]}")
  [ "$n" -ge 20 ] || fail "the deleted point stays in the first row ($n pixels changed)"
  key Escape
  wait_for 100 no_window "Przeglądarka punktów" || fail "Escape left \"Przeglądarka punktów\" open"

  # The parcel browser: the first parcel renamed.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key alt+d p
  take_window "Przeglądarka działek" "after \"&Przęglądanie działek\""
  check_window_shows "$win" browsers-lots "the window \"Przeglądarka działek\""
  shot browsers-lots1
  key Return
  browsers_skip_operats
  take_window "Edycja działki" "after Enter on the parcel"
  key ctrl+a
  type_text "0012-9999"
  key Return
  wait_for 100 no_window "Edycja działki" || fail "Enter did not close \"Edycja działki\""
  take_window "Przeglądarka działek" "after the parcel was renamed"
  shot browsers-lots2
  n=$(window_differ browsers-lots1 browsers-lots2 10 35 150 22)
  [ "$n" -ge 20 ] || fail "the renamed parcel's row did not change ($n pixels changed)"
  key Escape
  wait_for 100 no_window "Przeglądarka działek" || fail "Escape left \"Przeglądarka działek\" open"
  close_set_unchanged "the browsers"
}
extra_checks+=(check_browsers)
