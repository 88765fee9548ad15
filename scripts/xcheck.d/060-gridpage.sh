# The configuration window's page "Podział sekcyjny" (the seventh page of
# "Wyświetlanie") with a fresh example set open, whose plain map view has no
# sheet sections of its own: its scale lists offer the sheet scales of the
# main settings' zone (zone 1 by default: 500 to 100000). The page
# shows; a click on the primary scale list drops it open, and the open list
# reaches down over the page far enough for all eight scales; Escape closes
# the list, Escape the window, and the program ends with 0.
# Sourced by scripts/xcheck.

# The pixels that differ between the screenshots $1 and $2 in the window
# $window's region at x $3, y $4, $5 wide and $6 high.
config_differ() { window_region_differ "$1" "$2" "$window" "$3" "$4" "$5" "$6"; }

check_grid_page() {
  local n
  open_fresh_set gridset
  open_settings
  measure_page_area
  # The fourth group, Right opens it, seven pages down.
  key Home Down Down Down Right
  for _ in $(seq 7); do key Down; done
  sleep 0.5
  shot grid-page
  n=$(colours grid-page "$page_area")
  [ "$n" -ge 4 ] || fail "the page \"Podział sekcyjny\" does not show ($n colours)"

  # The primary scale list: page area at 240, 15; its box at 4, 0; the
  # list at 324, 15 in the box, 62 by 24.
  timeout 5 xdotool mousemove --window "$window" 598 42 click 1
  sleep 1
  shot grid-scales-open
  # Below the list, where a list of eight scales (each row at least 14
  # pixels high) still reaches: 50 to 150 pixels below its top.
  n=$(config_differ grid-page grid-scales-open 560 100 80 50)
  [ "$n" -ge 200 ] || fail "the primary scale list did not drop open with eight scales ($n pixels changed)"
  key Escape
  sleep 0.5
  visible Konfiguracja >/dev/null || fail "Escape in the scale list closed the configuration window"
  shot grid-scales-closed
  n=$(config_differ grid-page grid-scales-closed 560 100 80 50)
  [ "$n" -le 2 ] || fail "the scale list stayed open after Escape ($n pixels)"
  timeout 10 xdotool windowactivate --sync "$window" || true
  key Escape
  close_map
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the grid page"
  work="$scratch/work"
}
extra_checks+=(check_grid_page)
