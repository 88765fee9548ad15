# The layer panel's "Transformacja współrzędnych" on a fresh example set:
# F4 in the document opens the panel "Eksplorator"; Home and "*" open the
# tree and the layer BUDYNKI is chosen by its typed name (the parcel
# bases' groups, whose sublayers leave the button disabled, come first in
# the tree); the layer's information enables the button; its click
# opens the dialog "Transformacja" (checked on a screenshot) with the focus
# in the coefficient a; typing into the focused edit and Tab walks the six
# coefficient edits row by row (a, b, c, then d, e, f: each changes on the
# screen in turn); "Anuluj" closes the dialog and nothing is transformed.
# Escape closes the panel; the set closes without a question, the program
# ends with 0 and the set's layer files are as they were.
# Sourced by scripts/xcheck.

# The coefficient edits' places in the dialog's client area (left, top), in
# the order Tab walks them.
tr_edit_places=("28 66" "146 66" "264 66" "28 94" "146 94" "264 94")

tr_dialog() { timeout 5 xdotool search --onlyvisible --name '^Transformacja$' | head -n1 | grep .; }

check_transform_dialog() {
  local panel dialog n i place previous
  open_fresh_set transformset
  mouse_to 1000 20
  settled tr-before-panel
  open_layer_panel
  key Home asterisk
  choose_layer "$panel" BUDYNKI
  panel_button 19
  wait_for 100 tr_dialog || fail "\"Transformacja współrzędnych\" of the layer panel did not open \"Transformacja\""
  dialog=$(tr_dialog)
  timeout 10 xdotool windowactivate --sync "$dialog" || fail "the dialog \"Transformacja\" cannot be activated"
  sleep 0.5
  check_window_shows "$dialog" tr-dialog "the dialog \"Transformacja\""

  # The focus starts in a; each edit takes the typed digit, Tab goes on.
  previous=tr-dialog
  for i in 0 1 2 3 4 5; do
    key ctrl+a
    type_text 7
    shot "tr-edit-$i"
    place=(${tr_edit_places[i]})
    n=$(window_region_differ "$previous" "tr-edit-$i" "$dialog" "${place[0]}" "${place[1]}" 92 21)
    [ "$n" -ge 10 ] || fail "the coefficient edit $((i + 1)) did not take the typed digit after $i Tabs ($n pixels changed)"
    previous="tr-edit-$i"
    key Tab
  done

  # "Anuluj" (the second button of the bottom row, at 237, 202 of the client
  # area, 75 x 25).
  timeout 5 xdotool mousemove --window "$dialog" 274 214 click 1
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Transformacja\$'" || fail "\"Anuluj\" left \"Transformacja\" open"
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  sleep 0.3
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+b z
  sleep 1
  visible "Potwierdź" >/dev/null && fail "closing the set after a cancelled transformation asked to save"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the transformation dialog"
  [ "$(layer_sums "$work")" = "$original" ] ||
    fail "the layer files changed although the transformation was cancelled"
  work="$scratch/work"
}
extra_checks+=(check_transform_dialog)
