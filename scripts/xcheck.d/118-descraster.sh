# The descriptive raster of a fresh example set: "rastry/teren.tvn", terrain
# heights over X 470 to 598, Y 300 to 428 from the map's origin (100 m at
# the west edge rising 0.3 m a metre eastwards, a pond without values about
# a third of the way up in the middle), listed last in "rastry.cnf" and
# shown through the palette "Wysokosci" of "teren.rcd": blue below 110 m, a
# gradient from green to yellow up to 130 m, red above.
#
# 1. The catalogue's rasters loaded in the view's window through the layer
#    panel (F4, Home, "*", "Rastry" typed, "Odczytaj według pierwotnego"):
#    the terrain shows in its palette's colours, pure blue at its west,
#    pure red at its east and many shades of the gradient between.
# 2. "Pokaż listwę &rastra opisowego" (Alt+M, L, R) shows the toolbar
#    "Wartość opisowa rastra" in a new row; its first button, "Pokazuj
#    wartości na rastrze opisowym" (410), is pressed by the mouse. The
#    cursor over the blue part and over the red part of the terrain shows
#    two different values in the toolbar's panel "DscrRasterValue"; over
#    the pond and off the terrain the panel is empty again. The set closes
#    ("&Zamknij bazę") without a question, its layers unchanged, and the
#    program ends with 0.
# Sourced by scripts/xcheck.

# The box of the gradient's pixels on the screenshot $1 in the map area, as
# "count left top right bottom" in frame coordinates: the colours from
# green (0, 192, 0) to yellow (255, 255, 0) without their ends, which no
# other layer of the map draws. The gradient (110 to 130 m) spans the
# terrain's full height; at its top row it begins 12 m east of the west
# edge, at its bottom row it ends 100 m east of it.
ds_gradient_box() {
  timeout 20 "$pixels" list "$scratch/$1.png" "900x560+$((ox + 40))+$((oy + 120))" 2>/dev/null | awk '
    { r = substr($3, 1, 2); g = substr($3, 3, 2); b = substr($3, 5, 2)
      if (b == "00" && g >= "C0" && r != "00" && r != "FF") {
        if (!n++) { l = rr = $1; t = $2 }
        if ($1 < l) l = $1
        if ($1 > rr) rr = $1
        bb = $2 } }
    END { print n + 0, l + 40, t + 120, rr + 40, bb + 120 }'
}
# The toolbar row from $ds_top: its first 300 pixels across, 24 high.
ds_toolbar_differ() { differ "$1" "$2" 0 "$ds_top" 300 24; }
# The cursor to the frame point $1 $2, then the screenshot $3 once settled.
ds_hover() {
  mouse_to "$1" "$2"
  sleep 0.5
  settled "$3"
}

check_descraster() {
  local n blue red mixed gl gt gr gb left top bottom width height
  local xb yb xr yr xh yh
  [ -n "$pixels" ] || fail "the descriptive raster check needs the screenshot helper"
  open_fresh_set descset
  map_origin
  [ -f "$work/rastry/teren.tvn" ] && [ -f "$work/rastry/teren.rcd" ] ||
    fail "the example set has no descriptive raster with its palette file"

  # 1. The rasters loaded; 2. the toolbar in a new row under the first
  # ones (the map moves down); then the terrain in its palette's colours.
  load_window_rasters
  activate_frame
  mouse_to 1000 20
  settled ds-before
  key alt+m l r
  mouse_to 1000 20
  settled ds-toolbar
  ds_top=$(first_changed_strip ds-before ds-toolbar 30 110)
  [ -n "$ds_top" ] || fail "\"Pokaż listwę rastra opisowego\" showed no toolbar"
  read -r n gl gt gr gb <<<"$(ds_gradient_box ds-toolbar)"
  [ "${n:-0}" -ge 500 ] || fail "the terrain's gradient from green to yellow does not show (${n:-0} pixels)"
  # The terrain is square: as wide as the gradient is high, its west edge
  # 12.2 of its 128 m left of the gradient's.
  height=$((gb - gt + 1)) width=$((gb - gt + 1))
  [ "$height" -ge 60 ] || fail "the terrain is drawn $height pixels high only"
  left=$((gl - height * 122 / 1280)) top=$gt bottom=$gb
  [ $((gr - left)) -ge $((width * 70 / 100)) ] && [ $((gr - left)) -le $((width * 95 / 100)) ] ||
    fail "the gradient ends at $((gr - left)) of the terrain's $width pixels, not about 100 of its 128 m"
  blue=$(colour_count ds-toolbar "$left" "$top" "$width" "$height" 0000FF)
  red=$(colour_count ds-toolbar "$left" "$top" "$width" "$height" FF0000)
  [ "$blue" -ge $((width * height / 12)) ] || fail "the terrain's heights below 110 m are not blue ($blue pixels)"
  [ "$red" -ge $((width * height / 8)) ] || fail "the terrain's heights above 130 m are not red ($red pixels)"
  mixed=$(colours ds-toolbar "$((width / 3))x$((height / 4))+$((ox + left + width / 3))+$((oy + top + height / 8))")
  [ "$mixed" -ge 12 ] || fail "the terrain's gradient from green to yellow shows $mixed colours"
  echo "xcheck: the terrain drawn at $left $top ${width}x$height: $blue blue, $red red, $mixed colours in its middle"

  # "Pokazuj wartości na rastrze opisowym" pressed by the mouse.
  click_at 22 $((ds_top + 12))
  mouse_to 1000 20
  settled ds-pressed
  n=$(ds_toolbar_differ ds-toolbar ds-pressed)
  [ "$n" -ge 10 ] || fail "the click on \"Pokazuj wartości na rastrze opisowym\" did not press it ($n pixels)"
  # West (blue, near the bottom), east (red, near the top), the pond (40 m
  # up, 64 m east) and off the terrain westwards.
  xb=$((gl + 2)) yb=$((bottom - height / 8))
  xr=$((gr - 2)) yr=$((top + height / 8))
  xh=$((left + width / 2)) yh=$((bottom - height * 40 / 128))
  echo "xcheck: the cursor west at $xb $yb, east at $xr $yr, over the pond at $xh $yh"
  ds_hover "$xb" "$yb" ds-west
  n=$(ds_toolbar_differ ds-pressed ds-west)
  [ "$n" -ge 20 ] || fail "the cursor over the terrain's west showed no value ($n pixels)"
  ds_hover "$xr" "$yr" ds-east
  n=$(ds_toolbar_differ ds-west ds-east)
  [ "$n" -ge 20 ] || fail "the cursor over the terrain's east showed the same value as over its west ($n pixels)"
  ds_hover "$xh" "$yh" ds-pond
  n=$(ds_toolbar_differ ds-pressed ds-pond)
  [ "$n" -le 5 ] || fail "the cursor over the pond without values showed a value ($n pixels)"
  ds_hover "$xb" "$yb" ds-west-again
  n=$(ds_toolbar_differ ds-west ds-west-again)
  [ "$n" -le 5 ] || fail "back over the terrain's west the value differs from the first ($n pixels)"
  ds_hover $((left - 40)) "$yb" ds-off
  n=$(ds_toolbar_differ ds-pressed ds-off)
  [ "$n" -le 5 ] || fail "the cursor off the terrain still shows a value ($n pixels)"

  close_set_unchanged "the descriptive raster checks"
}
extra_checks+=(check_descraster)
