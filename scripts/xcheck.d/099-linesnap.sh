# Snapping the line tool onto a building's corner on a fresh example set,
# zoomed in, from the keys and from the line window, and a snap that finds
# nothing. BUDYNKI/0 made active ("Linie" of the activity menu), "&Linia"
# (Alt+W, E, L) draws five lines from the corner of a building (the first
# red corner on the zoomed map, the top left one): F5 three pixels up and
# left of it (beyond the ends of both sides that meet there, so the
# projection onto either is the corner), F4 and F3 three pixels beside it;
# a left click on "Zb" in "Wprowadź linie" opened by a right click three
# pixels beside it; and, with "Zatrzask bezwarunkowy" chosen by a right
# click on "Zb", a click on a second spot of bare ground, with no line's end
# in the sight, which is refused with its reason in the status line, then a
# click three pixels beside the corner. Each line's end
# is a click (or F2) on one spot of bare ground. Then the text tool
# ("Teksty", "Nazwy ulic") starts without the lines' snap mode: a text
# typed in "Tekst" is placed by a click on the bare ground the refused
# click was on. "&Zamknij bazę" with "Tak" saves, and the layer file read
# back (mkexamples --lines) holds five new lines, all starting at one point
# that is an end of a line the layer had before: the refused click started
# none.
# Sourced by scripts/xcheck.

# The first red pixel of the screenshot $1 in the map's middle, row by row:
# the top left corner of a building. Prints "x y" in frame coordinates.
ls_corner() {
  region_txt "$1" "700x450+$((ox + 150))+$((oy + 150))" |
    awk -F'[,: ]+' -v dx=$((150)) -v dy=$((150)) '!found && /#FF0000/ { print $1 + dx, $2 + dy; found = 1 }'
}
# A point of bare ground on the screenshot $1: a square of 21 pixels about
# it holds one colour; with $2 and $3, one more than 100 pixels away from
# the point ($2, $3) in x or in y. Prints "x y" in frame coordinates.
ls_bare() {
  local x y
  for y in 200 260 320 380 440 500 560 620; do
    for x in 180 260 340 420 500 580 660 740 820; do
      if [ -n "${3:-}" ] && [ $((x - $2)) -le 100 ] && [ $(($2 - x)) -le 100 ] &&
        [ $((y - $3)) -le 100 ] && [ $(($3 - y)) -le 100 ]; then
        continue
      fi
      [ "$(colours "$1" "21x21+$((ox + x - 10))+$((oy + y - 10))")" -eq 1 ] && { echo "$x $y"; return 0; }
    done
  done
  return 1
}
# One line from the corner: the snap key $1 with the pointer at ($2, $3),
# its end a click on the bare ground.
ls_key_line() {
  key alt+w e l
  sleep 0.3
  mouse_to "$2" "$3"
  key "$1"
  click_at "$bx" "$by"
  key Escape
  sleep 0.3
}

check_line_snap() {
  local before after new cx cy bx by rx ry n starts
  open_fresh_set linesnap
  before=$(budynki_lines) || fail "the layer BUDYNKI cannot be read"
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
  read -r rx ry < <(ls_bare ls-zoomed "$bx" "$by") || true
  [ -n "${ry:-}" ] || fail "no second spot of bare ground on the zoomed map"

  # F5 first, while no new line runs from the corner; then F4 and F3.
  ls_key_line F5 $((cx - 3)) $((cy - 3))
  ls_key_line F4 $((cx + 3)) $((cy - 3))
  ls_key_line F3 $((cx - 3)) $((cy + 3))

  # A left click on "Zb" of the line window opened three pixels beside it.
  key alt+w e l
  sleep 0.3
  mouse_to $((cx + 3)) $((cy - 3))
  line_window $((cx + 3)) $((cy - 3))
  snap_button_once 2
  click_at "$bx" "$by"
  key Escape
  sleep 0.3

  # "Zb" as the snap mode, a click three pixels beside the corner.
  key alt+w e l
  sleep 0.3
  line_window "$bx" "$by"
  snap_button_right 2
  close_line_window
  # A click on bare ground finds nothing: refused, and the status line says
  # why.
  mouse_to "$rx" "$ry"
  shot ls-unsnapped
  click_at "$rx" "$ry"
  shot ls-refused
  n=$(status_differs ls-unsnapped ls-refused)
  [ "$n" -ge 20 ] || fail "a click with \"Zatrzask bezwarunkowy\" on bare ground was refused silently ($n pixels of the status line)"
  click_at $((cx + 3)) $((cy + 3))
  mouse_to "$bx" "$by"
  key F2
  sleep 0.3
  key Escape
  sleep 0.3

  # The text tool does not take "Zatrzask bezwarunkowy": a text is placed
  # on the bare ground the refused click was on.
  mouse_to 1000 20
  settled ls-lines
  activity_button "$amenu_teksty"
  sleep 0.5
  key Down Down Return
  sleep 0.5
  mouse_to "$rx" "$ry"
  timeout 5 xdotool mousemove --window "$map" "$rx" "$ry" click 3
  wait_for 100 visible Tekst || fail "a right click with the text tool opened no window \"Tekst\""
  timeout 10 xdotool windowactivate --sync "$(visible Tekst | head -n1)" || fail "the text window cannot be activated"
  sleep 0.3
  type_text WWWW
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Tekst\$'" || fail "Enter in the text field left \"Tekst\" open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  click_at "$rx" "$ry"
  key Escape
  mouse_to 1000 20
  settled ls-text
  n=$(differ ls-lines ls-text $(around "$rx" "$ry" 30))
  [ "$n" -ge 15 ] || fail "the text tool took the lines' snap mode: a click on bare ground placed no text ($n pixels)"

  # Saved; the layer read back.
  close_saving "new lines"
  after=$(budynki_lines) || fail "the saved layer BUDYNKI cannot be read"
  new=$(comm -13 <(sort <<<"$before") <(sort <<<"$after"))
  [ "$(wc -l <<<"$new")" -eq 5 ] || fail "BUDYNKI holds not five new lines: $(tr "\n" ";" <<<"$new")"
  starts=$(awk '{ print $3, $4 }' <<<"$new" | sort -u)
  [ "$(wc -l <<<"$starts")" -eq 1 ] || fail "the snapped lines start at different points: $(tr "\n" ";" <<<"$new")"
  # Every end point listed first, then searched: grep -q ending the pipe
  # early would fail the writer under pipefail.
  grep -Fqx "$starts" <<<"$(awk '{ print $3, $4; print $5, $6 }' <<<"$before")" ||
    fail "the snapped lines start at $starts, which is no end of a building's line"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after snapping to a building"
  work="$scratch/work"
}
extra_checks+=(check_line_snap)
