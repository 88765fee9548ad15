# Snapping the line tool onto a building's corner on a fresh example set,
# zoomed in, from the key and from the line window, and a snap that finds
# nothing. BUDYNKI/0 made active ("Linie" of the activity menu), "&Linia"
# (Alt+W, E, L) draws three lines from the corner of a building (the first
# red corner on the zoomed map): F4 three pixels beside it; a left click on
# "Zb" in "Wprowadź linie" opened by a right click three pixels beside it;
# and, with "Zatrzask bezwarunkowy" chosen by a right click on "Zb", a click
# three pixels beside the corner. Each line's end is a
# click (or F2) on bare ground. Then the text tool ("Teksty", "Nazwy ulic")
# starts without the lines' snap mode: a text typed in "Tekst" is placed by
# a click on bare ground. "&Zamknij bazę" with "Tak" saves, and the layer
# file read back (mkexamples --lines) holds three new lines, all starting at
# one point that is an end of a line the layer had before.
# Sourced by scripts/xcheck.

# The live line records of BUDYNKI as "sublayer index x1 y1 x2 y2".
ls_budynki() { "$builder" --lines "$work/mapa/ewid/BUDYNKI-.--l"; }
# The first red pixel of the screenshot $1 in the map's middle, row by row:
# the top left corner of a building. Prints "x y" in frame coordinates.
ls_corner() {
  timeout 20 convert "$scratch/$1.png" -crop "700x450+$((ox + 150))+$((oy + 150))" +repage -depth 8 txt:- |
    awk -F'[,: ]+' -v dx=$((150)) -v dy=$((150)) '/#FF0000/ { print $1 + dx, $2 + dy; exit }'
}
# A point of bare ground on the screenshot $1: a square of 21 pixels about
# it holds one colour. Prints "x y" in frame coordinates.
ls_bare() {
  local x y
  for y in 200 260 320 380 440 500 560 620; do
    for x in 180 260 340 420 500 580 660 740 820; do
      [ "$(colours "$1" "21x21+$((ox + x - 10))+$((oy + y - 10))")" -eq 1 ] && { echo "$x $y"; return 0; }
    done
  done
  return 1
}
# Opens "Wprowadź linie" with a right click at ($1, $2), kept in $ls_dialog.
ls_line_window() {
  timeout 5 xdotool mousemove --window "$map" "$1" "$2" click 3
  wait_for 100 visible "Wprowadź linie" || fail "a right click with \"Linia\" opened no window \"Wprowadź linie\""
  ls_dialog=$(visible "Wprowadź linie" | head -n1)
  timeout 10 xdotool windowactivate --sync "$ls_dialog" || fail "the line window cannot be activated"
  sleep 0.3
}
# Waits until the line window has gone and activates the frame.
ls_window_gone() {
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Wprowadź linie\$'" || fail "$1"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
}

check_line_snap() {
  local before after new cx cy bx by n starts
  open_fresh_set linesnap
  before=$(ls_budynki) || fail "the layer BUDYNKI cannot be read"
  activate_line_sublayer
  # Zoomed in about a built-up block.
  mouse_to 500 400
  key Prior Prior Prior Prior
  mouse_to 1000 20
  settled ls-zoomed
  read -r cx cy < <(ls_corner ls-zoomed) || true
  [ -n "${cy:-}" ] || fail "no building corner on the zoomed map"
  read -r bx by < <(ls_bare ls-zoomed) || true
  [ -n "${by:-}" ] || fail "no bare ground on the zoomed map"

  # F4 three pixels beside the corner.
  key alt+w e l
  sleep 0.3
  mouse_to $((cx - 3)) $((cy - 3))
  key F4
  click_at "$bx" "$by"
  key Escape
  sleep 0.3

  # A left click on "Zb" of the line window opened three pixels beside it.
  key alt+w e l
  sleep 0.3
  mouse_to $((cx + 3)) $((cy - 3))
  ls_line_window $((cx + 3)) $((cy - 3))
  timeout 5 xdotool mousemove --window "$ls_dialog" $((4 + 27 * 2 + 12)) 16 click 1
  ls_window_gone "a left click on \"Zb\" left the line window open"
  click_at "$bx" "$by"
  key Escape
  sleep 0.3

  # "Zb" as the snap mode, a click three pixels beside the corner.
  key alt+w e l
  sleep 0.3
  ls_line_window "$bx" "$by"
  timeout 5 xdotool mousemove --window "$ls_dialog" $((4 + 27 * 2 + 12)) 16 click 3
  sleep 0.5
  timeout 5 xdotool mousemove --window "$ls_dialog" 152 120 click 1
  ls_window_gone "\"Zamknij\" left the line window open"
  click_at $((cx - 3)) $((cy + 3))
  mouse_to "$bx" "$by"
  key F2
  sleep 0.3
  key Escape
  sleep 0.3

  # The text tool does not take "Zatrzask bezwarunkowy": a text is placed
  # on bare ground.
  activity_button "$amenu_teksty"
  sleep 0.5
  key Down Down Return
  sleep 0.5
  mouse_to "$bx" "$by"
  timeout 5 xdotool mousemove --window "$map" "$bx" "$by" click 3
  wait_for 100 visible Tekst || fail "a right click with the text tool opened no window \"Tekst\""
  timeout 10 xdotool windowactivate --sync "$(visible Tekst | head -n1)" || fail "the text window cannot be activated"
  sleep 0.3
  type_text WWWW
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Tekst\$'" || fail "Enter in the text field left \"Tekst\" open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  click_at "$bx" "$by"
  key Escape
  mouse_to 1000 20
  settled ls-text
  n=$(differ ls-zoomed ls-text $(around "$bx" "$by" 30))
  [ "$n" -ge 15 ] || fail "the text tool took the lines' snap mode: a click on bare ground placed no text ($n pixels)"

  # Saved; the layer read back.
  key alt+b z
  wait_for 100 visible "Potwierdź" || fail "closing the set with new lines asked nothing"
  local asked=0
  while wait_for 30 visible "Potwierdź"; do
    asked=$((asked + 1))
    [ "$asked" -le 4 ] || fail "the save question keeps coming back"
    sleep 0.3
    key alt+t
    sleep 0.5
  done
  sleep 1
  after=$(ls_budynki) || fail "the saved layer BUDYNKI cannot be read"
  new=$(comm -13 <(sort <<<"$before") <(sort <<<"$after"))
  [ "$(wc -l <<<"$new")" -eq 3 ] || fail "BUDYNKI holds not three new lines: $new"
  starts=$(awk '{ print $3, $4 }' <<<"$new" | sort -u)
  [ "$(wc -l <<<"$starts")" -eq 1 ] || fail "the snapped lines start at different points: $(tr "\n" ";" <<<"$new")"
  awk '{ print $3, $4; print $5, $6 }' <<<"$before" | grep -qx "$starts" ||
    fail "the snapped lines start at $starts, which is no end of a building's line"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after snapping to a building"
  work="$scratch/work"
}
extra_checks+=(check_line_snap)
