# The rasters under the map on a fresh example set, whose raster folder
# "rastry" holds a scanned two-colour sheet over the lower-left quarter of
# the map, an orthophoto of the whole map, a descriptive raster of terrain
# heights in the upper right and their catalogue "rastry.cnf".
#
# 1. F4 opens the layer panel "Eksplorator"; Home and "*" open the tree and
#    the raster group "Rastry" is chosen by its typed name; "Odczytaj
#    według pierwotnego" (the panel's second button) loads the catalogue's
#    rasters inside the view's window: all three, without a question. Escape
#    closes the panel; the map now shows the orthophoto's colours under the
#    vector map (many more colours than before).
# 2. "Po&mniejsz" (Page Down) twice: the orthophoto is drawn reduced and the
#    status lamp is red; "Po&większ" (Page Up) four times: the rasters are
#    magnified and the lamp turns green; "&Całość" (Ctrl+F2) shows the whole
#    map with its rasters again.
# 3. A second orthophoto copied into a new folder of the set; the settings
#    window (Shift+F7), its files page (the last group's second page) and
#    "&Twórz plik z opisem rastrów" (Alt+T) ask for the scan's root in
#    "Wybierz katalog, będący początkiem przeszukiwań rastrów": the new
#    file's name and Enter append its line to "rastry.cnf". "Edytuj plik z
#    opisem &rastrów" (Alt+R) opens the catalogue in the text editor, which
#    shows; Escape closes it, and Escape the settings window. The set closes
#    without a question and the program ends with 0.
# Sourced by scripts/xcheck.

# The status lamp at the right end of the status line (the frame's lower
# right corner): its pixels of colour $2 on the screenshot $1.
ra_lamp() {
  local info fx fy fw fh
  info=$(timeout 5 xwininfo -id "$frame") || fail "the main frame cannot be measured"
  fx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  fy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  fw=$(sed -n 's/^ *Width: *//p' <<<"$info")
  fh=$(sed -n 's/^ *Height: *//p' <<<"$info")
  timeout 20 "$pixels" count "$scratch/$1.png" "40x24+$((fx + fw - 40))+$((fy + fh - 24))" "$2" 2>/dev/null || echo 0
}
ra_lamp_green() { ra_lamp "$1" 008000; }
ra_lamp_red() { ra_lamp "$1" FF0000; }
# The colours of the map area of the screenshot $1.
ra_map_colours() { colours "$1" "900x560+$((ox + 40))+$((oy + 120))"; }

check_rasters() {
  local n before after file scan lines
  open_fresh_set rasterset
  map_origin
  mouse_to 1000 20
  settled ra-before
  before=$(ra_map_colours ra-before)

  # 1. The rasters loaded in the view's window through the layer panel.
  load_window_rasters
  activate_frame
  mouse_to 1000 20
  settled ra-loaded
  after=$(ra_map_colours ra-loaded)
  [ "$after" -ge $((before + 20)) ] || fail "the rasters do not show under the map ($before colours before, $after after)"
  n=$(differ ra-before ra-loaded 40 120 900 560)
  [ "$n" -ge 50000 ] || fail "loading the rasters changed only $n pixels of the map"

  # 2. Reduced: the lamp red; magnified: green; the whole map again.
  key Next Next
  mouse_to 1000 20
  settled ra-reduced
  [ "$(ra_lamp_red ra-reduced)" -ge 20 ] || fail "the lamp is not red with the rasters reduced"
  key Prior Prior Prior Prior
  mouse_to 1000 20
  settled ra-magnified
  [ "$(ra_lamp_green ra-magnified)" -ge 20 ] || fail "the lamp did not turn green with the rasters magnified"
  n=$(differ ra-reduced ra-magnified 40 120 900 560)
  [ "$n" -ge 50000 ] || fail "zooming in changed only $n pixels of the map"
  key ctrl+F2
  mouse_to 1000 20
  settled ra-whole
  n=$(differ ra-magnified ra-whole 40 120 900 560)
  [ "$n" -ge 50000 ] || fail "\"Całość\" changed only $n pixels of the magnified map"
  n=$(ra_map_colours ra-whole)
  [ "$n" -ge $((before + 20)) ] || fail "the rasters do not show in the whole map ($n colours)"

  # 3. The catalogue scan of a new folder from the settings window.
  mkdir -p "$work/nowe"
  cp "$work/rastry/orto.tvn" "$work/nowe/druga.tvn"
  lines=$(grep -c . "$work/rastry/rastry.cnf")
  open_settings
  key Home End Right Down Down
  shot ra-files-page
  key alt+t
  scan="Wybierz katalog, będący początkiem przeszukiwań rastrów"
  wait_for 100 visible "$scan" || fail "\"Twórz plik z opisem rastrów\" did not ask for the scan's root"
  timeout 10 xdotool windowactivate --sync "$(visible "$scan" | head -n1)" || true
  sleep 0.5
  check_window_shows "$(visible "$scan" | head -n1)" ra-scan "the scan's folder dialog"
  key ctrl+a
  type_text "$work/nowe/druga.tvn"
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^$scan\$'" || fail "Enter left the scan's folder dialog open"
  wait_for 50 sh -c "[ \$(grep -c . '$work/rastry/rastry.cnf') -gt $lines ]" ||
    fail "the scan added no line to rastry.cnf: $(cat "$work/rastry/rastry.cnf")"
  grep -q "nowe/druga.tvn" "$work/rastry/rastry.cnf" || fail "the scan's line names another file: $(cat "$work/rastry/rastry.cnf")"
  [ "$(grep -c . "$work/rastry/rastry.cnf")" -eq $((lines + 1)) ] || fail "the scan listed the known rasters again"
  timeout 10 xdotool windowactivate --sync "$window" || true
  sleep 0.3
  key alt+r
  file() { timeout 5 xdotool search --onlyvisible --name 'rastry\.cnf$' | head -n1 | grep .; }
  wait_for 100 file || fail "\"Edytuj plik z opisem rastrów\" did not open the editor on rastry.cnf"
  timeout 10 xdotool windowactivate --sync "$(file)" || true
  sleep 0.3
  check_window_shows "$(file)" ra-editor "the text editor on rastry.cnf"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name 'rastry\\.cnf\$'" || fail "Escape left the editor on rastry.cnf open"
  timeout 10 xdotool windowactivate --sync "$window" || true
  key Escape
  close_map
  sleep 1
  visible "Potwierdź" >/dev/null && fail "closing the set with unchanged rasters asked a question"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the raster checks"
  work="$scratch/work"
}
extra_checks+=(check_rasters)
