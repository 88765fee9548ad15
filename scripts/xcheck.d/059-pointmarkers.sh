# The numbered point markers on a fresh example set, from the keyboard (the
# mouse only where the map is pointed): "W&skaż" of "&Mapa" > "&Markery" >
# "Marker &1" (Alt+M, M, 1, S) and three clicks put the marker's red crosses
# on the map where clicked; "Pokaż &marker" (Alt+M, M, 1, M) flashes them
# and "Pokaż &wszystkie markery" (Alt+M, M, 1, W) zooms to them, where the
# middle one still shows; "&Usuń" (Alt+M, M, 1, U) takes them away; "Wy&gląd" (Alt+M, M,
# 1, G) opens the window "Wygląd markera", which Escape closes. Between the
# two, "Szukaj &tekstu" (Alt+M, M, 1, T) marks the texts holding "1". When the
# program ends the profile holds the marker's look under "Markers".
# Sourced by scripts/xcheck.

check_point_markers() {
  local pm_set="$scratch/pmset" n before shown cleared x y
  local -a spots=("300 250" "500 380" "700 300")
  open_fresh_set pmset
  mouse_to 1000 20
  settled pm-before

  # Three points picked by hand.
  key alt+m m 1 s
  sleep 0.3
  for spot in "${spots[@]}"; do
    read -r x y <<<"$spot"
    click_at "$x" "$y"
  done
  key Escape
  mouse_to 1000 20
  settled pm-picked
  for spot in "${spots[@]}"; do
    read -r x y <<<"$spot"
    before=$(colour_count pm-before $((x - 15)) $((y - 15)) 31 31 '#FF0000')
    n=$(colour_count pm-picked $((x - 15)) $((y - 15)) 31 31 '#FF0000')
    [ "$n" -ge $((before + 40)) ] || fail "no red marker picture where the map was clicked at $x, $y ($before, then $n pixels)"
    n=$(colour_count pm-picked $((x - 15)) $((y - 15)) 31 31 '#000000')
    [ "$n" -ge 20 ] || fail "the marker picture at $x, $y lacks its black outline ($n pixels)"
  done

  # Flashed, then the view zoomed to the points' extent (the outermost
  # points lie on the window's edges, where their pictures may be cut).
  key alt+m m 1 m
  sleep 1.5
  key alt+m m 1 w
  mouse_to 1000 20
  settled pm-zoomed
  n=$(differ pm-picked pm-zoomed 0 60 1000 640)
  [ "$n" -ge 20000 ] || fail "\"Pokaż &wszystkie markery\" did not change the view ($n pixels differ)"
  shown=$(colour_count pm-zoomed 0 60 1000 640 '#FF0000')

  # Cleared: the pictures go.
  key alt+m m 1 u
  mouse_to 1000 20
  settled pm-cleared
  cleared=$(colour_count pm-cleared 0 60 1000 640 '#FF0000')
  [ "$((shown - cleared))" -ge 50 ] ||
    fail "the zoomed view showed no marker picture, or \"&Usuń\" left it ($shown, then $cleared red pixels)"

  # The text search "Szukaj" (Alt+M, M, 1, T): Enter on an empty text
  # keeps it open; "1" as a fragment ("&Jako fragment", next in the tab order) marks the
  # parcel numbers that hold it, and the view shows them all; "&Usuń"
  # clears them again.
  key alt+m m 1 t
  wait_for 100 visible "Szukaj" || fail "no window \"Szukaj\" showed"
  sleep 0.3
  key Return
  sleep 0.5
  visible "Szukaj" >/dev/null || fail "Enter on an empty text closed \"Szukaj\""
  type_text "1"
  key Tab space Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Szukaj\$'" ||
    fail "Enter on a text left \"Szukaj\" open"
  mouse_to 1000 20
  settled pm-found
  n=$(colour_count pm-found 0 60 1000 640 '#FF0000')
  [ "$n" -ge $((cleared + 50)) ] || fail "the text search marked no parcel number ($cleared, then $n red pixels)"
  key alt+m m 1 u
  mouse_to 1000 20

  # The look's window, closed with Escape.
  key alt+m m 1 g
  escape_window "Wygląd markera" pm-dialog

  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the point markers"
  tr -d '\r' <"$pm_set/tolvika.ini" | grep -F -x "Color0=255" >/dev/null ||
    fail "the profile lacks the first point marker's colour"
  tr -d '\r' <"$pm_set/tolvika.ini" | grep -F -x "Picture3=2003" >/dev/null ||
    fail "the profile lacks the fourth point marker's picture"
  work="$scratch/work"
}
extra_checks+=(check_point_markers)
