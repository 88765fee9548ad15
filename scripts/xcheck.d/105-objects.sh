# The topographic objects of the example set's catalogue "Sytuacja", on a
# fresh example set, by keyboard and mouse.
#
# 1. "Pokaż &listwę" of "&Obiekty" > "Lista &narzędziowa" (Alt+O, N, L)
#    shows the objects toolbar, its buttons disabled but OpenObjects. F6
#    opens the objects databases of both catalogues, "Ewidencja" and
#    "Sytuacja", without a word: no message shows, and the toolbar's
#    buttons are enabled now.
# 2. "Powiększ obszar" (Ctrl+F3, two clicks) zooms on the pond STAW 1, four
#    arcs drawn blue. "&Uaktywnij obiekt przez wskazanie" (Alt+O, N, U) and
#    a click on the pond's north-eastern arc activate it: the arcs turn red
#    and the status line shows "Obiekt: STAW   nr: 1" (while the pointer
#    is over the map). A second click on the same arc activates the next
#    object that holds it, which in the example set is the pond again: the
#    map and the hint stay. Escape ends the tool; "U&suń aktywacje obiektu"
#    (Alt+O, N, S) makes the pond blue again and clears the hint.
# 3. "U&aktywnij obiekt powierzchniowy przez wskazanie" (Alt+O, N, A) and a
#    click inside the pond activate it again (red, the hint); Escape ends
#    the tool.
# 4. "&Poziom wyświetlania podobiektów" (Alt+O, N, P) asks in "Poziom
#    wyświetlania podobiektów": "x" and Enter give "Niepoprawny format
#    liczby", which Enter closes with the window; the level stays 0 (every
#    level of sub-objects shown).
# 5. "Ua&ktywnij obiekt " (Alt+O, N, K) opens "Uaktywnij obiekt" filled with
#    the pond's database, base type and identifier; Tab goes round the
#    database name, the code, the base type, the identifier, OK, "Anuluj"
#    and "Pomoc". The code SIECWOD (Alt+K), no base type (Alt+T), the
#    identifier LIPOWA (Alt+I) and Enter activate the water network: the
#    view zooms to it, the pond is blue again and the network shows red
#    (its manholes) and in the second highlight, yellow (its pipes, its
#    sub-objects).
# 6. The window opened again closes with Escape and nothing changes; F6
#    closes the databases: the network is unmarked and the toolbar's
#    buttons are disabled again. The set closes with its layer files as
#    they were.
# Sourced by scripts/xcheck.

# The parcel tools' helpers (the sheet's calibration, pt_at, pe_settled):
# sourced here when that check is not run, without its check.
if ! declare -F pt_calibrate_sheet >/dev/null; then
  ob_checks=("${extra_checks[@]}")
  # shellcheck source=/dev/null
  . "$(dirname "$0")/xcheck.d/083-parceltools.sh"
  extra_checks=("${ob_checks[@]}")
fi

ob_level="Poziom wyświetlania podobiektów"
ob_find="Uaktywnij obiekt"
# "Uaktywnij obiekt" (client area): its controls in their Tab order, OK the
# default button, and back to the first.
ob_find_tab=("120 8 200 22" "120 40 200 22" "120 72 200 22" "120 104 200 22" "28 138 90 25" "126 138 90 25"
  "224 138 90 25" "120 8 200 22")
ob_find_ok="28 138 90 25"

# Zoomed on the pond: the blue pixels of its outline (the arcs reach from
# v 81.6 to 98.4 and from u 548 to 572 of the set's local metres) give the
# place and the scale; ob_at u v then gives the frame point.
ob_calibrate() {
  local b
  b=($(pt_pixels "$1" | awk -v x0="${pt_view[0]}" -v y0="${pt_view[1]}" '
    $3 == "0000FF" { n++; x = $1 + x0; y = $2 + y0
      if (n == 1 || x < l) l = x; if (n == 1 || x > r) r = x; if (n == 1 || y < t) t = y; if (n == 1 || y > b) b = y }
    END { if (n < 100) exit 1; print l, r, t, b }')) || fail "the pond does not show on $1"
  ob_l=${b[0]} ob_t=${b[2]}
  ob_kx=$(awk -v l="${b[0]}" -v r="${b[1]}" 'BEGIN { print (r - l) / 16.8 }')
  ob_ky=$(awk -v t="${b[2]}" -v b="${b[3]}" 'BEGIN { print (b - t) / 24 }')
  [ "$(awk -v k="$ob_kx" 'BEGIN { print (k > 4 && k < 30) }')" = 1 ] ||
    fail "the zoom on the pond shows $ob_kx pixels a metre"
}
ob_at() {
  awk -v u="$1" -v v="$2" -v kx="$ob_kx" -v ky="$ob_ky" -v l="$ob_l" -v t="$ob_t" \
    'BEGIN { printf "%d %d\n", l + (v - 81.6) * kx + 0.5, t + (572 - u) * ky + 0.5 }'
}
# A settled screenshot $1 with the pointer over the map, away from the
# pond: the status line shows the view's hint while the pointer is there.
ob_settled() {
  mouse_to 150 520
  settled "$1"
}
# Pixels of colour $2 on the map of the screenshot $1.
ob_count() { pt_pixels "$1" | awk -v c="$2" '$3 == c { n++ } END { print n + 0 }'; }
# The pond drawn blue ($2 = blue) or red ($2 = red) on the screenshot $1.
ob_pond() {
  local red blue
  red=$(ob_count "$1" FF0000)
  blue=$(ob_count "$1" 0000FF)
  if [ "$2" = red ]; then
    [ "$red" -ge 100 ] && [ "$blue" -lt 20 ] || fail "$3: the pond is not highlighted ($red red, $blue blue pixels)"
  else
    [ "$blue" -ge 100 ] && [ "$red" -lt 20 ] || fail "$3: the pond is still highlighted ($red red, $blue blue pixels)"
  fi
}
# The status line's hint (its left part under the frame's client area)
# changed from the screenshot $1 to $2, or not ($3 = same).
ob_hint() {
  local n
  n=$(region_differ "$1" "$2" "300x14+$ob_hx+$ob_hy")
  if [ "$3" = same ]; then
    [ "$n" -lt 10 ] || fail "$4: the hint changed ($n pixels)"
  else
    [ "$n" -ge 30 ] || fail "$4: the hint did not change ($n pixels)"
  fi
}
# The objects toolbar: the second row of toolbars under the menu bar.
ob_toolbar_differ() { region_differ "$1" "$2" "1000x24+$ox+$((oy + 44))"; }

# A message box over the frame (taken after the key $1 that shows it,
# screenshot $2, $3 in words): shown, then closed with the key $4.
ob_message() {
  local before
  before=$(plain_windows)
  key "$1"
  wait_for 100 find_plain_box "$before" || fail "no message showed: $3"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the message cannot be activated: $3"
  sleep 0.3
  check_window_shows "$plain_box" "$2" "the message: $3"
  key "$4"
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "the key $4 left the message open: $3"
}

# --- 1. The toolbar and F6 ---------------------------------------------------------------

ob_open() {
  local info n
  activate_frame
  key alt+o n l
  pe_settled ob-toolbar
  map_origin
  info=$(timeout 5 xwininfo -id "$frame") || fail "the main frame cannot be measured"
  ob_hx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  ob_hy=$(($(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info") + $(sed -n 's/^ *Height: *//p' <<<"$info") - 15))
  pt_calibrate_sheet ob-toolbar
  local before
  before=$(plain_windows)
  key F6
  pe_settled ob-opened
  ! find_plain_box "$before" || fail "F6 showed a message, although both catalogues have an objects database"
  n=$(ob_toolbar_differ ob-toolbar ob-opened)
  [ "$n" -ge 100 ] || fail "F6 did not enable the objects toolbar's buttons ($n pixels changed)"
}

# --- 2. and 3. Pointing --------------------------------------------------------------------

ob_point() {
  key ctrl+F3
  sleep 0.3
  # The pond alone (the reservoir, blue too, lies north of u 585).
  click_at $(pt_at 579 60)
  click_at $(pt_at 541 120)
  pe_settled ob-zoomed
  ob_calibrate ob-zoomed
  key alt+o n u
  # On the north-eastern arc, which bends in towards the pond's middle.
  click_at $(ob_at 564.6 92.2)
  ob_settled ob-picked
  ob_pond ob-picked red "a click on the pond's arc"
  ob_hint ob-zoomed ob-picked changed "the hint of the pond"
  click_at $(ob_at 564.6 92.2)
  ob_settled ob-picked2
  ob_pond ob-picked2 red "a second click on the pond's arc"
  ob_hint ob-picked ob-picked2 same "a second click on the pond's arc"
  key Escape
  key alt+o n s
  ob_settled ob-deactivated
  ob_pond ob-deactivated blue "\"U&suń aktywacje obiektu\""
  ob_hint ob-zoomed ob-deactivated same "\"U&suń aktywacje obiektu\""

  key alt+o n a
  sleep 0.3
  click_at $(ob_at 560 91.5)
  ob_settled ob-area
  ob_pond ob-area red "a click inside the pond with the area pick"
  ob_hint ob-deactivated ob-area changed "the hint of the area pick"
  key Escape
}

# --- 4. The display level ----------------------------------------------------------------

ob_display_level() {
  key alt+o n p
  take_window "$ob_level" "from \"&Poziom wyświetlania podobiektów\""
  check_window_shows "$win" ob-level "the input window \"$ob_level\""
  key ctrl+a
  type_text x
  ob_message Return ob-level-bad "\"Niepoprawny format liczby\"" Return
  window_gone "$ob_level" "Enter with \"x\""
}

# --- 5. and 6. "Uaktywnij obiekt" ------------------------------------------------------------

ob_find_object() {
  local n
  activate_frame
  key alt+o n k
  take_window "$ob_find" "from \"Ua&ktywnij obiekt \""
  check_window_shows "$win" ob-find "the window \"$ob_find\""
  tab_walk ob-find-tab "$ob_find_ok" "${ob_find_tab[@]}"
  key alt+k
  key ctrl+a
  type_text SIECWOD
  key alt+t
  key ctrl+a BackSpace
  key alt+i
  key ctrl+a
  type_text LIPOWA
  shot ob-find-typed
  key Return
  window_gone "$ob_find" "Enter in \"$ob_find\""
  activate_frame
  pe_settled ob-found
  n=$(ob_count ob-found FFFF00)
  [ "$n" -ge 200 ] || fail "the water network's pipes do not show in the second highlight ($n yellow pixels)"
  ob_hint ob-area ob-found changed "the hint of the water network"

  key alt+o n k
  take_window "$ob_find" "the second time"
  key Escape
  window_gone "$ob_find" "Escape in \"$ob_find\""
  activate_frame
  pe_settled ob-find-escaped
  n=$(region_differ ob-found ob-find-escaped "1000x640+$ox+$oy")
  [ "$n" -lt 20 ] || fail "Escape in \"$ob_find\" changed the map ($n pixels)"

  key F6
  pe_settled ob-closed
  n=$(ob_count ob-closed FFFF00)
  [ "$n" -lt 20 ] || fail "F6 left the water network's pipes highlighted ($n yellow pixels)"
  # The manholes red before (the houses are red too).
  n=$(($(ob_count ob-found FF0000) - $(ob_count ob-closed FF0000)))
  [ "$n" -ge 20 ] || fail "the water network's manholes did not show highlighted ($n red pixels more)"
  n=$(ob_toolbar_differ ob-toolbar ob-closed)
  [ "$n" -lt 20 ] || fail "F6 did not disable the objects toolbar's buttons again ($n pixels differ)"
}

check_objects() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the objects are left out"; return 0; }
  open_fresh_set objects
  map_origin
  ob_open
  ob_point
  ob_display_level
  ob_find_object
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/ob-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the objects"
}
extra_checks+=(check_objects)
