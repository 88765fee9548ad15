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
# program ends with 0 and the set's files are as they were.
# Sourced by scripts/xcheck.

# The controls of "Drukuj" in its client area: x y width height.
declare -A print_dialog_rects=(
  [SkalaE]="92 40 110 21" [AdjX]="92 68 60 21" [AdjY]="184 68 60 21"
  [Formatka]="92 96 150 21" [Zmien]="248 95 64 24" [OfsX]="128 126 50 21" [OfsY]="228 126 50 21"
  [OKBtn]="8 300 75 25"
)

no_window() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null; }

# Waits for the window captioned $1 (shown $2), activates it and puts its
# client corner in wx, wy; the window in $win. The window is measured once
# it stays: a dialog's native window may be made again as it shows.
take_window() {
  local info="" _
  wait_for 150 visible "$1" || fail "no window \"$1\" showed $2"
  for _ in $(seq 50); do
    win=$(visible "$1" | head -n1)
    if [ -n "$win" ] && timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1; then
      sleep 0.5
      info=$(timeout 5 xwininfo -id "$win" 2>/dev/null) && [ "$(visible "$1" | head -n1)" = "$win" ] && break
    fi
    info=""
    sleep 0.2
  done
  [ -n "$info" ] || fail "the window \"$1\" cannot be activated and measured"
  wx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  wy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
}
# Pixels differing between the screenshots $1 and $2 over the control $3 of
# "Drukuj" (3 pixels wider on every side, for the focus frame), or over its
# whole client area for "all".
dialog_differ() {
  local x y w h
  if [ "$3" = all ]; then
    x=0 y=0 w=488 h=336
  else
    read -r x y w h <<<"${print_dialog_rects[$3]}"
    x=$((x - 3)) y=$((y - 3)) w=$((w + 6)) h=$((h + 6))
  fi
  { timeout 20 compare -metric AE "$scratch/$1.png[${w}x${h}+$((wx + x))+$((wy + y))]" \
    "$scratch/$2.png[${w}x${h}+$((wx + x))+$((wy + y))]" null: 2>&1 >/dev/null || true; } |
    awk '{ print int($1) }'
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
  local order prev next i n in_next in_prev total
  order=(SkalaE AdjX AdjY Formatka Zmien OfsX OfsY)
  shot print-tab-0
  for ((i = 1; i < ${#order[@]}; i++)); do
    prev=${order[i - 1]}
    next=${order[i]}
    key Tab
    sleep 0.3
    shot "print-tab-$i"
    in_next=$(dialog_differ "print-tab-$((i - 1))" "print-tab-$i" "$next")
    in_prev=$(dialog_differ "print-tab-$((i - 1))" "print-tab-$i" "$prev")
    total=$(dialog_differ "print-tab-$((i - 1))" "print-tab-$i" all)
    [ "$in_next" -ge 20 ] || fail "Tab from $prev did not reach $next in \"Drukuj\" ($in_next pixels changed there)"
    [ "$in_prev" -ge 20 ] || fail "Tab from $prev did not leave it in \"Drukuj\" ($in_prev pixels changed there)"
    [ $((total - in_next - in_prev)) -le 10 ] ||
      fail "Tab from $prev to $next changed $((total - in_next - in_prev)) pixels elsewhere in \"Drukuj\""
  done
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
  wait_for 300 test -s "$pdf" || fail "printing wrote no $pdf"
  wait_for 300 no_window Drukuj || fail "\"Drukuj\" stays after printing"
  sleep 1
  visible Błąd >/dev/null && fail "printing ended with \"Błąd\""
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

  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after printing"
  [ "$(cd "$work/mapa" && find . -type f | sort | xargs md5sum)" = "$original" ] ||
    fail "the layer files changed although nothing was edited"
  work="$scratch/work"
}
extra_checks+=(check_print)
