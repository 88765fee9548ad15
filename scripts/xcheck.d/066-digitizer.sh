# The digitizer with no driver installed, on a fresh example set, from the
# keyboard: the toolbar "Digitizer" shown from "&Mapa" > "&Listwy
# narzędziowe" (Alt+M, L, D); "&Mapa" > "&Digitizer" > "&Aktywacja"
# (Alt+M, D, A) presses the activation button, which before any
# calibration opens the calibration: the driver that cannot be loaded is
# reported in a message box (Enter closes it), then the window "Kalibracja
# digitizera" shows; Escape closes it and the toolbar shows the button up
# again, as before. Then the configuration window (Shift+F7) opens with no
# message and shows the digitizer's pages "Sterownik" and "Ustawienia
# przycisków" (the seventh group, "Digitizer"); Escape closes it and the
# program ends with 0.
# Sourced by scripts/xcheck.

# The pixels that differ between the screenshots $1 and $2 in the
# configuration window's region at x $3, y $4, $5 wide and $6 high.
digitizer_page_differ() { window_region_differ "$1" "$2" "$window" "$3" "$4" "$5" "$6"; }

check_digitizer() {
  local n box calib
  open_fresh_set digitset
  mouse_to 1000 20
  settled digitizer-start

  # The toolbar "Digitizer" in the top dock.
  key alt+m l d
  mouse_to 1000 20
  settled digitizer-bar
  n=$(differ digitizer-start digitizer-bar 0 0 1000 110)
  [ "$n" -ge 50 ] || fail "the toolbar \"Digitizer\" did not show ($n pixels changed)"

  # "&Aktywacja": no driver, so the failure first, then the calibration.
  key alt+m d a
  wait_for 100 visible_other Tolvika || fail "no message said that the digitizer's driver cannot be loaded"
  box=$(visible_other Tolvika | head -n1)
  timeout 10 xdotool windowactivate --sync "$box" || fail "the driver's message cannot be activated"
  sleep 0.3
  check_window_shows "$box" digitizer-driver-box "the driver's message"
  key Return
  wait_for 100 visible "Kalibracja digitizera" || fail "the calibration window did not open from \"&Aktywacja\""
  calib=$(visible "Kalibracja digitizera" | head -n1)
  timeout 10 xdotool windowactivate --sync "$calib" || fail "the calibration window cannot be activated"
  sleep 0.5
  shot digitizer-calibration
  # Its table, buttons and the tablet position: far more than a plain
  # surface, and where the window stands the frame's picture is gone.
  n=$(window_region_differ digitizer-bar digitizer-calibration "$calib" 0 0 400 200)
  [ "$n" -ge 2000 ] || fail "the calibration window does not show ($n pixels changed in its area)"
  check_window_shows "$calib" digitizer-calibration-area "the calibration window"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Kalibracja digitizera\$'" ||
    fail "Escape left the calibration window open"
  visible_other Tolvika >/dev/null && fail "a message stayed after the calibration"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled digitizer-after
  n=$(differ digitizer-bar digitizer-after 0 0 1000 110)
  [ "$n" -le 20 ] || fail "the toolbars differ after the cancelled calibration: the button stayed down? ($n pixels)"

  # The configuration window opens without a message; the digitizer's
  # pages show.
  open_settings
  sleep 0.5
  visible_other Tolvika >/dev/null && fail "the configuration window came with a message"
  measure_page_area
  key Home
  for _ in $(seq 6); do key Down; done
  sleep 0.3
  shot digitizer-group
  key Right Down
  sleep 0.5
  shot digitizer-driver-page
  n=$(colours digitizer-driver-page "$page_area")
  [ "$n" -ge 4 ] || fail "the page \"Sterownik\" does not show ($n colours)"
  n=$(digitizer_page_differ digitizer-group digitizer-driver-page 240 15 401 346)
  [ "$n" -ge 500 ] || fail "the page \"Sterownik\" did not replace the empty page area ($n pixels)"
  key Down
  sleep 0.5
  shot digitizer-keys-page
  n=$(colours digitizer-keys-page "$page_area")
  [ "$n" -ge 4 ] || fail "the page \"Ustawienia przycisków\" does not show ($n colours)"
  n=$(digitizer_page_differ digitizer-driver-page digitizer-keys-page 240 15 401 346)
  [ "$n" -ge 500 ] || fail "the page \"Ustawienia przycisków\" did not replace \"Sterownik\" ($n pixels)"
  key Escape
  close_map
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the digitizer"
  work="$scratch/work"
}
extra_checks+=(check_digitizer)
