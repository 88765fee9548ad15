# The pictures of the buttons, on a fresh example set whose profile shows
# every toolbar of the top dock ("Pomiary" and "Digitizer" in the second
# row, "Operacje na warstwach" in the third, "Operacje blokowe" in the
# fourth): in every row each button shows a picture (a drawn run of columns
# at the button's place), no two buttons look alike, and the pictures bring
# colour to the toolbars; started again without the icon theme (its data
# folders empty) the buttons of the common actions fall back to their
# captions, so "Skala" looks different. "Eksplorator" (F4): each of its
# buttons shows a picture of its own, the tree's nodes show their images
# (the eyes of visible nodes), and "Widoczna" of the visible layer BUDYNKI
# is checked: Alt+W hides the layer (its eye is struck through in the tree)
# and Alt+W again shows it, with the box as it was. Nothing is saved.
# Sourced by scripts/xcheck.

# The screen y (from the shot's top) of each toolbar row of the top dock in
# the screenshot $1: the runs of the button face colour $2 at least 20 high
# in the column 3 pixels right of the frame's left edge, below the menu bar.
toolbar_rows() {
  region_txt "$1" "1x200+$((ox + 3))+$oy" 2>/dev/null |
    awk -v face="$2" -v top="$oy" 'NR > 1 { if ($3 == face) { if (++run == 20) print top + NR - 2 - 19 } else run = 0 }'
}
# The runs of drawn columns (start and width, separated by 2 columns of the
# face colour $3) in the screen region $2 (WxH+X+Y) of the screenshot $1.
drawn_runs() {
  timeout 20 convert "$scratch/$1.png" -crop "$2" +repage -alpha off -fill white -opaque "$3" -fill black +opaque white \
    -colorspace gray -scale "${2%%x*}x1!" -depth 8 -compress none pgm:- 2>/dev/null |
    tr -s ' \n' '\n\n' | tail -n +5 |
    awk '{ on = $1 < 250 }
         on { if (!inrun) { start = NR - 1; inrun = 1 }; last = NR - 1; gap = 0; next }
         inrun { if (++gap >= 2) { print start, last - start + 1; inrun = 0 } }
         END { if (inrun) print start, last - start + 1 }'
}
# The sum of the pixels of the region $2 (screen) of the screenshot $1.
region_sum() { timeout 20 convert "$scratch/$1.png" -crop "$2" +repage -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32; }
# How many pixels of the region $2 (screen) of the screenshot $1 are not
# the colour $3.
not_colour() {
  timeout 20 convert "$scratch/$1.png" -crop "$2" +repage -alpha off -fill white -opaque "$3" -fill black +opaque white \
    -format '%[fx:int((1-mean)*w*h+0.5)]' info: 2>/dev/null || echo 0
}
# How many pixels of the region $2 (screen) of the screenshot $1 are of a
# strong colour (not grey: the channels at least 80 apart).
strong_colours() {
  timeout 20 convert "$scratch/$1.png" -crop "$2" +repage -alpha off -colorspace HSL -channel G -separate \
    -threshold 30% -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null || echo 0
}

check_pictures() {
  local face rows row runs start width n expected sums=() sum other i panel info px py col pic
  open_fresh_set pictures "$pictures_bars"
  map_origin
  mouse_to 1000 20
  settled pictures-on
  face=$(main_colour pictures-on "200x18+$((ox + 10))+$((oy + 80))")
  rows=$(toolbar_rows pictures-on "$face")
  [ "$(wc -w <<<"$rows")" -ge 4 ] || fail "the top dock shows $(wc -w <<<"$rows") rows of toolbars, not 4"
  # The buttons of each row: "Skala" 7, "Narzędzia" 8, "Markery" 6; "Pomiary" 3 and "Digitizer" 2;
  # "Operacje na warstwach" 18; "Operacje blokowe" 8 beside its list of blocks.
  i=0
  for expected in 21 5 18 8; do
    row=$(sed -n "$((i + 1))p" <<<"$rows")
    runs=$(drawn_runs pictures-on "1000x18+$ox+$((row + 3))" "$face")
    n=0
    while read -r start width; do
      # A grip or a separator is a line or two, a picture at least 6
      # wide, the list of blocks wider than any.
      [ "${width:-0}" -ge 6 ] && [ "$width" -le 22 ] || continue
      # A picture fills more of its square than a short caption's letters.
      [ "$(not_colour pictures-on "18x18+$((ox + start - 1))+$((row + 3))" "$face")" -ge 28 ] || continue
      n=$((n + 1))
      sums+=("$(region_sum pictures-on "18x18+$((ox + start - 1))+$((row + 3))") row $i at $start")
    done <<<"$runs"
    [ "$n" -ge "$expected" ] || fail "toolbar row $i shows $n pictures for its $expected buttons: $(tr '\n' ';' <<<"$runs")"
    i=$((i + 1))
  done
  # No two buttons alike on the screen.
  for ((i = 0; i < ${#sums[@]}; i++)); do
    for ((j = i + 1; j < ${#sums[@]}; j++)); do
      [ "${sums[i]%% *}" != "${sums[j]%% *}" ] || fail "two toolbar buttons look alike: ${sums[i]#* } and ${sums[j]#* }"
    done
  done
  row=$(head -n1 <<<"$rows")
  n=$(strong_colours pictures-on "1000x$((4 * 26))+$ox+$row")
  [ "$n" -ge 400 ] || fail "the toolbars show no coloured pictures ($n pixels of colour)"

  # "Eksplorator": its buttons, its tree and "Widoczna".
  open_layer_panel 400 300
  info=$(timeout 5 xwininfo -id "$panel") || fail "the layer panel cannot be measured"
  px=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  py=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  key Home asterisk
  choose_layer "$panel" BUDYNKI
  timeout 5 xdotool mousemove 5 5
  sleep 0.7
  shot panel-shown
  face=$(main_colour panel-shown "20x20+$((px + 300))+$((py + 380))")
  sums=()
  for i in $(seq 0 21); do
    col=$((i % 12))
    pic="16x16+$((px + 262 + 4 + 26 * col + 4))+$((py + 256 + 4 + 26 * (i / 12) + 4))"
    n=$(not_colour panel-shown "$pic" "$face")
    [ "$n" -ge 20 ] || fail "the layer panel's button $((i + 1)) shows no picture ($n pixels drawn)"
    sum=$(region_sum panel-shown "$pic")
    for other in "${sums[@]}"; do
      [ "$other" != "$sum" ] || fail "the layer panel's button $((i + 1)) looks like another"
    done
    sums+=("$sum")
  done
  # The tree's node images: the eyes of the visible nodes (blue pupils).
  n=$(colour_count_screen panel-shown "250x300+$((px + 4))+$((py + 40))" '#0000C8')
  [ "$n" -ge 40 ] || fail "the layer tree shows no node images ($n pixels of the eyes)"
  # "Widoczna" of BUDYNKI (chosen by its typed name), then hidden and shown.
  shot box-visible
  key alt+w
  sleep 0.5
  if visible "Potwierdź" >/dev/null; then key alt+t; fi
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  timeout 5 xdotool mousemove 5 5
  sleep 0.7
  shot box-hidden
  key alt+w
  sleep 0.5
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  timeout 5 xdotool mousemove 5 5
  sleep 0.7
  shot box-shown
  # The tree's whole client area: BUDYNKI and its sublayers stand at its
  # foot (the group of hatched areas and the parcel groups above them).
  local box="16x17+$((px + 262))+$((py + 8))" tree="250x363+$((px + 4))+$((py + 36))"
  [ "$(region_sum box-visible "$box")" = "$(region_sum box-shown "$box")" ] ||
    fail "\"Widoczna\" of the visible layer is not checked as a click checks it"
  [ "$(region_sum box-visible "$box")" != "$(region_sum box-hidden "$box")" ] ||
    fail "Alt+W did not uncheck \"Widoczna\""
  n=$(colour_count_screen box-hidden "$tree" '#C80000')
  [ "$n" -ge 8 ] || fail "the hidden layer's node image shows no struck eye ($n red pixels)"
  # The eyes of the layer and its sublayers: struck through while hidden,
  # open again once shown (the selection's focus frame aside, nothing else
  # of the tree changes).
  local eyes hidden_eyes
  eyes=$(colour_count_screen box-visible "$tree" '#0000C8')
  hidden_eyes=$(colour_count_screen box-hidden "$tree" '#0000C8')
  [ "$hidden_eyes" -lt "$eyes" ] || fail "hiding the layer left its eyes open in the tree ($hidden_eyes, $eyes pixels)"
  [ "$(colour_count_screen box-shown "$tree" '#0000C8')" -eq "$eyes" ] ||
    fail "the tree's images did not come back with the layer shown"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the pictures"

  # Without the icon theme the common actions keep their captions.
  mkdir -p "$scratch/nothemes"
  local data_dirs=${XDG_DATA_DIRS-unset}
  export XDG_DATA_DIRS="$scratch/nothemes"
  start_frame
  if [ "$data_dirs" = unset ]; then unset XDG_DATA_DIRS; else export XDG_DATA_DIRS="$data_dirs"; fi
  open_set Przyklad preselected
  mouse_to 1000 20
  settled pictures-off
  row=$(head -n1 <<<"$rows")
  n=$(differ pictures-on pictures-off 0 $((row - oy)) 170 24)
  [ "$n" -ge 100 ] || fail "\"Skala\" looks the same without the icon theme ($n pixels differ)"
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc without the icon theme"
  [ "$(layer_sums "$work")" = "$original" ] || fail "the layer files changed although nothing was saved"
  work="$scratch/work"
}
# How many pixels of the region $2 (screen) of the screenshot $1 have the
# colour $3.
colour_count_screen() {
  timeout 20 convert "$scratch/$1.png" -crop "$2" +repage -alpha off -fill '#010203' +opaque "$3" -fill white -opaque "$3" \
    -fill black -opaque '#010203' -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null || echo 0
}
pictures_bars=$(printf '[PomiaryToolbar]\r\nVisible=1\r\nDockedTo=DockTop\r\nDockRow=1\r\nDockPos=0\r\n[DigitizerToolbar]\r\nVisible=1\r\nDockedTo=DockTop\r\nDockRow=1\r\nDockPos=200\r\n[EdycjaToolbar]\r\nVisible=1\r\nDockedTo=DockTop\r\nDockRow=2\r\nDockPos=0\r\n[BlokToolbar]\r\nVisible=1\r\nDockedTo=DockTop\r\nDockRow=3\r\nDockPos=0\r\n')
extra_checks+=(check_pictures)
