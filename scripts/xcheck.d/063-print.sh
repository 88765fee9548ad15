# Printing an area of the map, by the keyboard and the mouse, on a fresh
# example set with the example sheet frame (examples/ramka.for) copied
# beside it. "W&skazany obszar" of "&Mapa" > "&Wyrysy" (Alt+M, W, S) starts
# the print-area tool: the button pressed on the map fixes the first corner
# and, while it is held, the page grid over the map follows the pointer;
# a click fixes the second corner and opens "Drukuj". There Tab goes
# through the scale, the corrections, the frame and the offsets as they
# stand; Escape closes it and nothing prints. Pointed again, the scale 500,
# the frame typed into "&Formatka:" and Enter (OK) open "Parametry
# formatki", where the name typed for "Wykonał" and Enter show the preview
# "Podgląd" with the printout on its paper; its OK asks for the PDF file
# ("Zapisz wydruk jako"), since the program sees no print server (no
# CUPS_SERVER answers); the file's pages (pdfinfo) are up to ten, none
# blank, and its text holds the frame's "Skala 1:500" and the name. The
# program ends with 0 and the set's files are as they were. The print of an
# entered area ("W&prowadzony obszar") and the preview's mouse and Escape:
# check_print_entered below.
# Sourced by scripts/xcheck.

# The controls of "Drukuj" in its client area: x y width height.
declare -A print_dialog_rects=(
  [SkalaE]="92 40 110 21" [AdjX]="92 68 60 21" [AdjY]="184 68 60 21"
  [Formatka]="92 96 150 21" [Zmien]="248 95 64 24" [OfsX]="128 126 50 21" [OfsY]="228 126 50 21"
  [OKBtn]="8 300 75 25"
)

# Pixels differing between the screenshots $1 and $2 over the control $3 of
# "Drukuj" (3 pixels wider on every side, for the focus frame), or over its
# whole client area for "all".
dialog_differ() {
  if [ "$3" = all ]; then
    window_differ "$1" "$2" 0 0 488 336
  else
    control_differ "$1" "$2" ${print_dialog_rects[$3]}
  fi
}
# Tab through the window captioned $1 by the controls named after "--",
# starting where the focus is; $2 is the function giving the pixels that
# differ between two screenshots over a named control or "all", $3 the
# screenshots' prefix and $4 a control that may show no change (the default
# button, framed as focused all the time; "" for none). Each Tab changes
# the control it leaves and the one it reaches and nothing else.
walk_tab_order() {
  local caption=$1 differ=$2 prefix=$3 quiet=$4 order prev next i in_next in_prev total
  shift 5
  order=("$@")
  shot "$prefix-0"
  for ((i = 1; i < ${#order[@]}; i++)); do
    prev=${order[i - 1]}
    next=${order[i]}
    key Tab
    sleep 0.3
    shot "$prefix-$i"
    in_next=$("$differ" "$prefix-$((i - 1))" "$prefix-$i" "$next")
    in_prev=$("$differ" "$prefix-$((i - 1))" "$prefix-$i" "$prev")
    total=$("$differ" "$prefix-$((i - 1))" "$prefix-$i" all)
    [ "$next" = "$quiet" ] || [ "$in_next" -ge 20 ] ||
      fail "Tab from $prev did not reach $next in \"$caption\" ($in_next pixels changed there)"
    [ "$prev" = "$quiet" ] || [ "$in_prev" -ge 20 ] ||
      fail "Tab from $prev did not leave it in \"$caption\" ($in_prev pixels changed there)"
    [ $((total - in_next - in_prev)) -le 10 ] ||
      fail "Tab from $prev to $next changed $((total - in_next - in_prev)) pixels elsewhere in \"$caption\""
  done
}

# The print-area tool from the menu; the first corner pressed at ($1, $2)
# and held while the pointer goes to ($3, $4) (screenshot $5-held1) and on
# to ($5, $6) ($7-held2); released there and clicked: "Drukuj" opens.
point_print_area() {
  key alt+m w s
  sleep 0.5
  timeout 5 xdotool mousemove --window "$map" "$1" "$2"
  sleep 0.5
  timeout 5 xdotool mousedown 1
  sleep 0.5
  timeout 5 xdotool mousemove --window "$map" "$3" "$4"
  sleep 0.3
  timeout 5 xdotool mousemove --window "$map" "$(($3 + 1))" "$(($4 + 1))"
  sleep 0.7
  shot "$7-held1"
  timeout 5 xdotool mousemove --window "$map" "$5" "$6"
  sleep 0.3
  timeout 5 xdotool mousemove --window "$map" "$(($5 + 1))" "$(($6 + 1))"
  sleep 0.7
  shot "$7-held2"
  timeout 5 xdotool mouseup 1
  sleep 0.3
  click_at "$(($5 + 1))" "$(($6 + 1))"
}

# "Drukuj" from the keyboard: the focus starts in "&Skala:"; Tab goes
# through the controls as they stand, each Tab changing the control it
# leaves and the one it reaches and nothing else; Escape closes the window
# and nothing prints (no file is asked for).
check_dialog_keys() {
  walk_tab_order Drukuj dialog_differ print-tab "" -- SkalaE AdjX AdjY Formatka Zmien OfsX OfsY
  key Escape
  wait_for 100 no_window Drukuj || fail "Escape left \"Drukuj\" open"
  sleep 1
  visible "Zapisz wydruk jako" >/dev/null && fail "Escape in \"Drukuj\" printed"
  ended "$program_pid" && fail "the program ended with Escape in \"Drukuj\""
  return 0
}

check_print() {
  local print_set="$scratch/printset" pdf="$scratch/wydruk.pdf" n text pages page drawn
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set printset
  unset CUPS_SERVER
  cp "$(dirname "$0")/../examples/ramka.for" "$print_set/ramka.for"
  mouse_to 1000 20
  settled print-before

  point_print_area 200 180 420 330 640 500 print
  # The page grid over the area while the button is held, then over the
  # farther area, where the pointer went.
  n=$(differ print-before print-held1 200 180 222 152)
  [ "$n" -ge 150 ] || fail "no page grid over the area while the button was held ($n pixels changed)"
  n=$(differ print-held1 print-held2 430 340 212 162)
  [ "$n" -ge 150 ] || fail "the page grid did not follow the pointer with the button held ($n pixels changed)"
  take_window Drukuj "after the area was pointed"
  check_window_shows "$win" print-dialog "the dialog \"Drukuj\""
  # The printer's reset at the top right says "Domyślne" in words (88 x 22
  # at 392, 8), not a lone "x": its dark text covers more than a mark.
  n=$(timeout 20 convert "$scratch/print-dialog.png[88x22+$((wx + 392))+$((wy + 8))]" -alpha off -colorspace gray \
    -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null || echo 0)
  [ "$n" -ge 40 ] || fail "the printer's reset of \"Drukuj\" shows $n dark pixels, no word"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch/print-dialog.png" "$XCHECK_KEEP/"; } || true
  check_dialog_keys

  # Pointed again (a click at each corner), a smaller area; the dialog
  # filled from the keyboard, Enter for OK.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  key alt+m w s
  sleep 0.5
  click_at 200 180
  click_at 330 290
  take_window Drukuj "when the area was pointed again"
  key alt+s ctrl+a
  type_text 500
  key alt+f ctrl+a
  type_text "$print_set/ramka.for"
  shot print-filled
  key Return
  take_window "Parametry formatki" "after OK in \"Drukuj\" with a frame"
  check_window_shows "$win" print-params "the window \"Parametry formatki\""
  type_text "Jan Kowalski"
  shot print-params-typed
  key Return
  take_window "Podgląd" "after OK in \"Parametry formatki\""
  check_window_shows "$win" print-preview "the preview \"Podgląd\""
  # The paper: white under the tool bar and over the buttons, with the
  # frame and the map's lines on it.
  n=$(colour_count print-preview $((wx - ox + 4)) $((wy - oy + 35)) 432 416 '#FFFFFF')
  [ "$n" -ge 90000 ] || fail "the preview \"Podgląd\" shows no paper ($n white pixels)"
  [ $((432 * 416 - n)) -ge 800 ] || fail "the preview \"Podgląd\" shows no printout on its paper ($((432 * 416 - n)) pixels not white)"
  key Return
  take_window "Zapisz wydruk jako" "after OK in the preview"
  type_text "$pdf"
  key Return
  wait_for 100 no_window "Zapisz wydruk jako" || fail "Enter left \"Zapisz wydruk jako\" open"
  printout_written "$pdf" ""
  timeout 20 pdfinfo "$pdf" >"$scratch/wydruk.info" 2>&1 || fail "$pdf is no PDF file: $(cat "$scratch/wydruk.info")"
  pages=$(sed -n 's/^Pages: *//p' "$scratch/wydruk.info")
  [ "${pages:-0}" -ge 1 ] || fail "the printout $pdf has no pages: $(cat "$scratch/wydruk.info")"
  # Up to ten pages print without a question, and each holds a part of
  # the frame or the map.
  [ "$pages" -le 10 ] || fail "$pages pages printed without the question of their number"
  timeout 60 pdftoppm -r 40 -png "$pdf" "$scratch/wydruk" || fail "the printout $pdf cannot be drawn"
  drawn=("$scratch"/wydruk-*.png)
  [ "${#drawn[@]}" -eq "$pages" ] || fail "pdftoppm drew ${#drawn[@]} pages of $pages"
  for page in "${drawn[@]}"; do
    n=$(timeout 20 convert "$page" -fill black +opaque '#FFFFFF' -fill white -opaque '#FFFFFF' \
      -format '%[fx:int((1-mean)*w*h+0.5)]' info: 2>/dev/null || echo 0)
    [ "$n" -ge 100 ] || fail "the printout's page $(basename "$page") is blank ($n pixels drawn)"
  done
  text=$(timeout 20 pdftotext "$pdf" - 2>/dev/null) || fail "no text in $pdf"
  [[ "$text" == *"Skala 1:500"* ]] || fail "the printout lacks the frame's \"Skala 1:500\": $text"
  [[ "$text" == *"Wykonał: Jan Kowalski"* ]] || fail "the printout lacks the name typed for \"Wykonał\": $text"

  close_set_unchanged "printing"
}

# The controls of "Współrzędne okna" in its client area: x y width height.
declare -A coordinate_rects=(
  [X1]="36 40 124 21" [Y1]="196 40 124 21" [X2]="36 68 124 21" [Y2]="196 68 124 21"
  [Ident]="8 122 312 21" [Point]="168 176 152 21" [OK]="72 214 80 27" [Anuluj]="176 214 80 27"
)
# Pixels differing between the screenshots $1 and $2 over the control $3 of
# "Współrzędne okna", or over its whole client area for "all".
coordinate_differ() {
  if [ "$3" = all ]; then
    window_differ "$1" "$2" 0 0 328 252
  else
    control_differ "$1" "$2" ${coordinate_rects[$3]}
  fi
}
# The area of the example set printed by its coordinates (the set spans
# X 5601200 to 5601920, Y 5823500 to 5823980) and its identifier.
entered_area=(5601300 5823600 5601420 5823700)
entered_ident="ABC 123"

# The screenshot $1 over the client region x $2, y $3, $4 wide and $5 high
# of the window whose corner is at wx, wy: "signature width", the
# signature of its pixels and the width of what stands on its background.
region_print() {
  local region="$scratch/$1.png[${4}x${5}+$((wx + $2))+$((wy + $3))]"
  echo "$(timeout 20 convert "$region" +repage -format '%#' info: 2>/dev/null || echo none)" \
    "$(timeout 20 convert "$region" +repage -trim -format '%w' info: 2>/dev/null || echo 0)"
}

# Tab through "Współrzędne okna" from X1 (where the focus starts): X1, Y1,
# X2, Y2, the identifier box, "Podaj pierwszy punkt" (on: the set's parcel
# base gives the point numbers), OK, "Anuluj" and round to X1; each Tab
# changes the control it leaves and the one it reaches and nothing else.
# OK, the default button, is framed as focused all the time, so the focus
# coming to it or going from it shows only on the other control (that it is
# OK that follows the point-number edit, the space bar shows in
# enter_print_area). With the focus in the identifier box the four edits
# show the same single "0".
check_coordinate_tabs() {
  local edit sig width x y w h first=""
  walk_tab_order "Współrzędne okna" coordinate_differ area-tab OK -- X1 Y1 X2 Y2 Ident Point OK Anuluj X1
  # area-tab-4: the focus in the identifier box; each edit's inside (its
  # border left out) the same, with a text one digit wide on it.
  for edit in X1 Y1 X2 Y2; do
    read -r x y w h <<<"${coordinate_rects[$edit]}"
    read -r sig width <<<"$(region_print area-tab-4 $((x + 3)) $((y + 3)) $((w - 6)) $((h - 6)))"
    [ "${width:-0}" -ge 3 ] && [ "$width" -le 12 ] ||
      fail "the edit $edit of \"Współrzędne okna\" does not show a single \"0\" (text $width pixels wide)"
    [ -z "$first" ] && first=$sig
    [ "$sig" = "$first" ] || fail "the edit $edit of \"Współrzędne okna\" shows another text than X1 (not \"0\")"
  done
}

# "W&prowadzony obszar" (Alt+M, W, P) with the area's coordinates typed and
# the identifier. With $1 "unknown", Enter in the identifier box says
# "Nieznany identyfikator obszaru" and the dialog stays; two Tabs go on
# past "Podaj pierwszy punkt" to OK, which the space bar presses. Otherwise
# Enter in Y2 (the default button, OK). Either opens "Drukuj", where the
# scale 500 and the example frame and Enter open "Parametry formatki"; the
# name typed for "Wykonał" and Enter show "Podgląd" (its client corner in
# wx, wy; the window in $win).
enter_print_area() {
  local field i
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  key alt+m w p
  take_window "Współrzędne okna" "from \"Wprowadzony obszar\" again"
  for i in 0 1 2 3; do
    key ctrl+a
    type_text "${entered_area[i]}"
    key Tab
  done
  type_text "$entered_ident"
  shot area-typed
  if [ "${1:-}" = unknown ]; then
    key Return
    take_window Błąd "after Enter in the identifier box"
    key Return
    wait_for 100 no_window Błąd || fail "Enter left the message \"Błąd\" open"
    take_window "Współrzędne okna" "after the message on the unknown identifier"
    key Tab Tab space
    wait_for 100 no_window "Współrzędne okna" ||
      fail "two Tabs from the identifier box and the space bar (OK) left \"Współrzędne okna\" open"
  else
    key shift+Tab Return
    wait_for 100 no_window "Współrzędne okna" || fail "Enter in Y2 left \"Współrzędne okna\" open"
  fi
  take_window Drukuj "after OK in \"Współrzędne okna\""
  key alt+s ctrl+a
  type_text 500
  key alt+f ctrl+a
  type_text "$scratch/areaset/ramka.for"
  key Return
  take_window "Parametry formatki" "after OK in \"Drukuj\" for the entered area"
  type_text "Jan Kowalski"
  key Return
  take_window "Podgląd" "after OK in \"Parametry formatki\" for the entered area"
}

# The screenshot $1 once the preview's printout (its client area below the
# tool bar, above the buttons) stays the same for half a second.
preview_settled() { settle_region "$1" "440x424+$wx+$((wy + 31))" 20 "the preview \"Podgląd\""; }

# The print of an entered area, on a fresh example set with the example
# frame beside it: "W&prowadzony obszar" of "&Mapa" > "&Wyrysy" (Alt+M, W,
# P) opens "Współrzędne okna" with its four edits at "0", Tab going through
# its controls as they stand (check_coordinate_tabs); Escape closes it and
# nothing follows. Opened again, the coordinates of an area of the set, the
# identifier "ABC 123" (Enter there says that no area has that name), Enter
# in Y2 opens "Drukuj", and on through the frame's parameters to "Podgląd"
# (enter_print_area). There a left click on the printout zooms in, the right
# button zooms out again to the printout as it was; Escape ("Anuluj") closes
# the preview and the print with it: "Drukuj" closes and no file is asked
# for. The same road again, and Enter (OK) in the preview prints: the PDF
# file named in "Zapisz wydruk jako" holds "Arkusz ABC 123" under the
# frame's scale. The program ends with 0 and the set's files are as they
# were.
check_print_entered() {
  local set="$scratch/areaset" pdf="$scratch/obszar.pdf" n text
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set areaset
  unset CUPS_SERVER
  cp "$(dirname "$0")/../examples/ramka.for" "$set/ramka.for"
  mouse_to 1000 20

  key alt+m w p
  take_window "Współrzędne okna" "from \"&Mapa\" > \"&Wyrysy\" > \"W&prowadzony obszar\""
  check_window_shows "$win" area-dialog "the dialog \"Współrzędne okna\""
  check_coordinate_tabs
  key Escape
  wait_for 100 no_window "Współrzędne okna" || fail "Escape left \"Współrzędne okna\" open"
  sleep 1
  visible Drukuj >/dev/null && fail "\"Drukuj\" opened after Escape in \"Współrzędne okna\""
  ended "$program_pid" && fail "the program ended with Escape in \"Współrzędne okna\""

  enter_print_area unknown
  check_window_shows "$win" area-preview "the preview \"Podgląd\" of the entered area"
  preview_settled area-preview-0
  # A left click on the printout zooms in about the clicked point.
  timeout 5 xdotool mousemove --window "$win" 150 150 click 1
  sleep 0.5
  preview_settled area-preview-in
  n=$(window_differ area-preview-0 area-preview-in 0 31 440 424)
  [ "$n" -ge 2000 ] || fail "a left click on the printout in \"Podgląd\" did not zoom in ($n pixels changed)"
  # The right button zooms out again: the printout as it was first shown.
  timeout 5 xdotool mousemove --window "$win" 150 150 click 3
  sleep 0.5
  preview_settled area-preview-out
  n=$(window_differ area-preview-0 area-preview-out 0 31 440 424)
  [ "$n" -le 10 ] || fail "the right button in \"Podgląd\" did not zoom out to the printout as first shown ($n pixels differ)"
  visible "Podgląd" >/dev/null || fail "a click on the printout closed \"Podgląd\""
  # Escape is "Anuluj": no print.
  key Escape
  wait_for 100 no_window "Podgląd" || fail "Escape left \"Podgląd\" open"
  wait_for 100 no_window Drukuj || fail "\"Drukuj\" stays after \"Anuluj\" in the preview"
  sleep 1
  visible "Parametry formatki" >/dev/null && fail "\"Anuluj\" in the preview went back to \"Parametry formatki\""
  visible "Zapisz wydruk jako" >/dev/null && fail "\"Anuluj\" in the preview printed"
  ended "$program_pid" && fail "the program ended with \"Anuluj\" in the preview"

  # Again, and OK prints.
  enter_print_area
  key Return
  take_window "Zapisz wydruk jako" "after OK in the preview of the entered area"
  type_text "$pdf"
  key Return
  wait_for 100 no_window "Zapisz wydruk jako" || fail "Enter left \"Zapisz wydruk jako\" open"
  printout_written "$pdf" " the entered area"
  text=$(timeout 20 pdftotext "$pdf" - 2>/dev/null) || fail "no text in $pdf"
  [[ "$text" == *"Arkusz $entered_ident"* ]] || fail "the printout lacks the identifier as \"Arkusz $entered_ident\": $text"
  [[ "$text" == *"Skala 1:500"* ]] || fail "the printout of the entered area lacks \"Skala 1:500\": $text"

  close_set_unchanged "printing the entered area"
}
extra_checks+=(check_print check_print_entered)
