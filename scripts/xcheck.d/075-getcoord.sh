# The get-coordinates command on a fresh example set, by mouse and
# keyboard. The button "Pobieranie współrzędnych" of the toolbar
# "Narzędzia" is found where the screen changes when its menu twin
# "&Pobieranie współrzędnych" of "&Warstwy" (Alt+W, P) presses it; the
# twin raises it again. A right click on the button opens its pop-up, whose
# first item "Przez wskazanie" (Down, Enter) presses the button and starts
# the pointing. Each click on the map then opens the window "Pobieranie
# współrzędnych" with the number box focused: the first gets "P1" typed,
# five Tabs down to "Opis:" (past "Szukaj", "X:", "Y:" and "Współrzędne do
# schowka") and "slup" typed there, "Zapis do pliku" ticked with Alt+Z and
# Enter; the second proposes "P2" with the same description and file, and
# Enter takes it. The file "wsp.txt" of the program's folder then holds two
# lines, P1 and P2 with the two coordinates of two decimals and "slup".
# Escape in a third window closes it without writing and raises the button,
# which ends the pointing. The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

gc_caption="Pobieranie współrzędnych"
# The top docks of the frame, where the toolbars stand.
gc_docks=(0 30 1000 130)

# Waits for the get-coordinates window and makes it the active one.
gc_window() {
  wait_for 100 visible "$gc_caption" || fail "$1 opened no window \"$gc_caption\""
  local window
  window=$(visible "$gc_caption" | head -n1)
  timeout 10 xdotool windowactivate --sync "$window" || fail "the window \"$gc_caption\" cannot be activated"
  sleep 0.3
  check_window_shows "$window" "getcoord-window-$2" "the window \"$gc_caption\""
}
gc_gone() {
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^$gc_caption\$'" ||
    fail "$1 left the window \"$gc_caption\" open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
}

# The box (frame coordinates "left top right bottom") where the screenshots
# $1 and $2 differ inside the top docks.
gc_changed_box() {
  local region="${gc_docks[2]}x${gc_docks[3]}+$((ox + gc_docks[0]))+$((oy + gc_docks[1]))" box
  box=$(change_box "$1" "$2" "$region" 2>/dev/null) || return 1
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  [ "${BASH_REMATCH[1]}" -ge 8 ] && [ "${BASH_REMATCH[1]}" -le 40 ] || return 1
  echo "$((gc_docks[0] + BASH_REMATCH[3] - 1)) $((gc_docks[1] + BASH_REMATCH[4] - 1))" \
    "$((gc_docks[0] + BASH_REMATCH[3] + BASH_REMATCH[1] - 2)) $((gc_docks[1] + BASH_REMATCH[4] + BASH_REMATCH[2] - 2))"
}

check_getcoord() {
  local set="$scratch/getcoord" box bx by bw bh n file lines
  open_fresh_set getcoord
  file="$set/wsp.txt"
  map_origin
  mouse_to 1000 20
  settled getcoord-up

  # The button found by its twin's press, and raised again by it.
  key alt+w p
  mouse_to 1000 20
  settled getcoord-down
  box=($(gc_changed_box getcoord-up getcoord-down)) ||
    fail "\"Pobieranie współrzędnych\" of \"Warstwy\" pressed no button in the toolbars"
  bx=$(((box[0] + box[2]) / 2))
  by=$(((box[1] + box[3]) / 2))
  bw=$((box[2] - box[0] + 1))
  bh=$((box[3] - box[1] + 1))
  key alt+w p
  mouse_to 1000 20
  settled getcoord-raised
  n=$(differ getcoord-up getcoord-raised "${box[0]}" "${box[1]}" "$bw" "$bh")
  [ "$n" -le 5 ] || fail "the twin's second press left the button down ($n pixels differ)"

  # The pop-up of the right button: "Przez wskazanie".
  timeout 5 xdotool mousemove --window "$map" "$bx" "$by" click 3
  sleep 0.7
  shot getcoord-popup
  n=$(differ getcoord-raised getcoord-popup "$bx" "$by" 150 60)
  [ "$n" -ge 200 ] || fail "a right click on the button opened no pop-up ($n pixels changed beside it)"
  key Down Return
  mouse_to 1000 20
  settled getcoord-pointing
  n=$(differ getcoord-down getcoord-pointing "${box[0]}" "${box[1]}" "$bw" "$bh")
  [ "$n" -le 5 ] || fail "\"Przez wskazanie\" did not press the button ($n pixels differ from the pressed one)"

  # Two points pointed and written to the file.
  rm -f "$file"
  click_at 400 300
  gc_window "a click on the map" first
  type_text P1
  key Tab Tab Tab Tab Tab
  type_text "slup"
  key alt+z
  key Return
  gc_gone "Enter"
  click_at 520 360
  gc_window "a second click on the map" second
  key Return
  gc_gone "Enter in the second window"
  wait_for 50 test -s "$file" || fail "the two points were not written to $file"
  lines=$(tr -d '\r' <"$file" | iconv -f CP1250 -t UTF-8)
  [[ "$lines" =~ ^P1\ -?[0-9]+\.[0-9][0-9]\ -?[0-9]+\.[0-9][0-9]\ slup$'\n'P2\ -?[0-9]+\.[0-9][0-9]\ -?[0-9]+\.[0-9][0-9]\ slup$ ]] ||
    fail "the file of the two points holds: $(tr '\r\n' '|^' <"$file")"
  [ "$(grep -c $'\r$' "$file")" -eq 2 ] || fail "the lines of the file do not end in CR LF"
  [ "$(sed -n 1p <<<"$lines" | cut -d' ' -f2-3)" != "$(sed -n 2p <<<"$lines" | cut -d' ' -f2-3)" ] ||
    fail "the two points have the same coordinates: $lines"

  # Escape ends the pointing: the window closes, the button rises and
  # nothing more is written.
  click_at 460 330
  gc_window "a third click on the map" third
  key Escape
  gc_gone "Escape"
  mouse_to 1000 20
  settled getcoord-ended
  n=$(differ getcoord-up getcoord-ended "${box[0]}" "${box[1]}" "$bw" "$bh")
  [ "$n" -le 5 ] || fail "Escape left the button down ($n pixels differ from the raised one)"
  [ "$(wc -l <"$file")" -eq 2 ] || fail "Escape wrote to the file"
  close_set_unchanged "the get-coordinates command"
}
extra_checks+=(check_getcoord)
