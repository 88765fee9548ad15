# The view and the print as a surveyor meets them, by the keyboard and the
# mouse, on fresh example sets:
# - the whole map: the set opened, "&Całość" (Ctrl+F2) after zooming in,
#   and Ctrl+F2 in the document window restored from its maximized state
#   (smaller) show the whole map inside the window: the box of what is drawn
#   keeps white on all four sides within the window's white, no corner cut
#   (check_whole_map);
# - the scale ruler: "Pokaż podziałkę" (Alt+F5) shows the toolbar
#   "Podziałka" with the ruler among the docking toolbars; its picture
#   follows a zoom step (Page Down) and Alt+F5 again hides it; the zoom
#   ratio: with "O&ddal" (Ctrl+F6) a click fixes the crosshair and, while
#   the pointer moves, the status line shows the short "x" and ratio in
#   place of the coordinates, changing as the rectangle grows
#   (check_ruler_and_ratio);
# - printing pointed areas at 1:1000 with the example frame: "Drukuj" shows
#   the page count under its sketch; the scale 0 and 99999999999 are
#   refused with the message "Błąd" and the dialog stays; a frame typed
#   into "&Formatka:" counts its margins in the sketch as soon as the field
#   is left and shows by its file name; no page of the printout is blank;
#   pointed again, the dialog shows the frame of the last print of the run,
#   and an area that fits one page with the frame prints as one page
#   (check_print_one_page);
# - another workstation's saved objects: a second instance on the same set
#   draws a line and saves it; in the first, "Odczytaj całość" of the layer
#   panel (F4, Home, its first button) reads the line in
#   (check_other_workstation).
# Sourced by scripts/xcheck.

# The white inside of the document window on the screenshot $1 (frame
# region from y 60 down to the bottom dock), as "left top right bottom" on
# the screen: the bounding box of the white pixels there.
viewport_box() {
  local region="$((vp_width - 8))x$((vp_bottom - 60))+$((ox + 4))+$((oy + 60))" box
  box=$(region_box "$1" "$region" FFFFFF) || fail "no white window in $1"
  # WxH+X+Y of the border-grown picture: back to the screen.
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no white window in $1 ($box)"
  echo "$((ox + 4 + BASH_REMATCH[3] - 1)) $((oy + 60 + BASH_REMATCH[4] - 1))" \
    "$((ox + 4 + BASH_REMATCH[3] - 1 + BASH_REMATCH[1] - 1)) $((oy + 60 + BASH_REMATCH[4] - 1 + BASH_REMATCH[2] - 1))"
}
# The map on the screenshot $1 lies whole in the document window: the box
# of everything not white inside the window's white keeps at least two
# pixels of white on each side ($2 says when, for the message).
check_map_whole() {
  local l t r b box ml mt mr mb
  read -r l t r b <<<"$(viewport_box "$1")"
  [ $((r - l)) -ge 200 ] && [ $((b - t)) -ge 150 ] || fail "no document window $2 (its white $l $t $r $b)"
  box=$(region_box "$1" "$((r - l - 1))x$((b - t - 1))+$((l + 1))+$((t + 1))" '!FFFFFF') ||
    fail "the map cannot be measured $2"
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no map in the document window $2 ($box)"
  ml=$((BASH_REMATCH[3] - 1))
  mt=$((BASH_REMATCH[4] - 1))
  mr=$((r - l - 1 - ml - BASH_REMATCH[1]))
  mb=$((b - t - 1 - mt - BASH_REMATCH[2]))
  [ "${BASH_REMATCH[2]}" -ge 150 ] || fail "the map shows only ${BASH_REMATCH[2]} pixels high $2"
  [ "$ml" -ge 2 ] && [ "$mt" -ge 2 ] && [ "$mr" -ge 2 ] && [ "$mb" -ge 2 ] ||
    fail "the map is cut by the document window $2 (white left $ml, top $mt, right $mr, bottom $mb)"
}

check_whole_map() {
  local n
  open_fresh_set wholeset
  vp_width=1000
  vp_bottom=700
  mouse_to 1000 20
  settled whole-opened
  check_map_whole whole-opened "when the set opened"
  # Zoomed in twice (Page Up), the map is cut; Ctrl+F2 shows it whole.
  key Prior Prior
  mouse_to 1000 20
  settled whole-zoomed
  n=$(differ whole-opened whole-zoomed 50 120 900 500)
  [ "$n" -ge 10000 ] || fail "Page Up did not zoom in ($n pixels changed)"
  key ctrl+F2
  mouse_to 1000 20
  settled whole-all
  check_map_whole whole-all "after Ctrl+F2"
  # The document window restored from its maximized state (its button at
  # the right of its caption, under the frame's buttons) is smaller, and
  # Ctrl+F2 fits the map into what it shows.
  timeout 5 xdotool mousemove --window "$frame" 988 $((75 - oy)) click 1
  sleep 1
  mouse_to 1000 20
  settled whole-restored
  n=$(differ whole-all whole-restored 0 60 1000 640)
  [ "$n" -ge 10000 ] || fail "the document window was not restored from its maximized state ($n pixels changed)"
  key ctrl+F2
  mouse_to 1000 20
  settled whole-small
  check_map_whole whole-small "in a smaller frame after Ctrl+F2"
  close_set_unchanged "the whole map"
}

# The width in pixels of the dark text at the right of the status line
# (frame x 560 to 1000) on the screenshot $1.
status_text_width() {
  timeout 20 convert "$scratch/$1.png[440x14+$((ox + 560))+$((oy + 733))]" +repage -alpha off \
    -colorspace gray -threshold 40% -negate -bordercolor black -border 1 -trim -format '%w' info: 2>/dev/null ||
    echo 0
}

check_ruler_and_ratio() {
  local n w0 w1 w2
  open_fresh_set rulerset
  mouse_to 1000 20
  settled ruler-before
  # "Pokaż podziałkę": the ruler among the top toolbars.
  key alt+F5
  mouse_to 1000 20
  settled ruler-shown
  n=$(differ ruler-before ruler-shown 500 22 260 26)
  [ "$n" -ge 100 ] || fail "Alt+F5 showed no ruler among the toolbars ($n pixels changed)"
  n=$(colour_count ruler-shown 520 24 240 22 '#000000')
  [ "$n" -ge 20 ] || fail "the toolbar \"Podziałka\" shows no ruler ($n black pixels)"
  # A zoom step: the ruler shows the new scale.
  key Next
  mouse_to 1000 20
  settled ruler-zoomed
  n=$(differ ruler-shown ruler-zoomed 520 24 240 22)
  [ "$n" -ge 10 ] || fail "the ruler did not follow the zoom step ($n pixels changed)"
  key alt+F5
  mouse_to 1000 20
  settled ruler-hidden
  n=$(differ ruler-zoomed ruler-hidden 520 24 240 22)
  [ "$n" -ge 100 ] || fail "Alt+F5 again did not hide the ruler ($n pixels changed)"

  # The zoom ratio of the crosshair zoom while the rectangle is dragged.
  mouse_to 500 400
  sleep 0.5
  shot ratio-coordinates
  w0=$(status_text_width ratio-coordinates)
  [ "$w0" -ge 80 ] || fail "the status line shows no coordinates before the zoom ($w0 pixels of text)"
  key ctrl+F6
  sleep 0.5
  click_at 500 400
  mouse_to 530 420
  mouse_to 531 421
  sleep 0.5
  shot ratio-1
  mouse_to 600 470
  mouse_to 601 471
  sleep 0.5
  shot ratio-2
  w1=$(status_text_width ratio-1)
  w2=$(status_text_width ratio-2)
  [ "$w1" -ge 8 ] && [ "$w1" -le 60 ] ||
    fail "the status line shows no zoom ratio while the rectangle is dragged ($w1 pixels of text, $w0 for coordinates)"
  [ "$w2" -ge 8 ] && [ "$w2" -le 60 ] || fail "the zoom ratio went as the rectangle grew ($w2 pixels of text)"
  n=$(differ ratio-1 ratio-2 560 733 440 14)
  [ "$n" -ge 5 ] || fail "the zoom ratio did not change as the rectangle grew ($n pixels changed)"
  key Escape
  sleep 0.3
  key Escape
  close_set_unchanged "the ruler and the zoom ratio"
}

# The sketch of "Drukuj" with the page count under it (client x 322 to
# 478, y 58 to 184) on the screenshots $1 and $2: the pixels that differ.
sketch_differ() { window_differ "$1" "$2" 322 58 156 126; }
# The width of the text in "&Formatka:" on the screenshot $1.
frame_field_text_width() {
  timeout 20 convert "$scratch/$1.png[130x15+$((wx + 95))+$((wy + 99))]" +repage -alpha off -colorspace gray \
    -threshold 40% -negate -bordercolor black -border 1 -trim -format '%w' info: 2>/dev/null || echo 0
}
# Types the scale $1 into "&Skala:" and presses Enter: the message "Błąd"
# shows, Enter closes it and "Drukuj" stays.
refuse_scale() {
  key alt+s ctrl+a
  type_text "$1"
  key Return
  take_window Błąd "for the scale $1 in \"Drukuj\""
  key Return
  wait_for 100 no_window Błąd || fail "Enter left the message on the scale $1 open"
  sleep 0.5
  visible Drukuj >/dev/null || fail "\"Drukuj\" closed after the scale $1"
  visible "Parametry formatki" >/dev/null && fail "the scale $1 went on to the frame's parameters"
  visible "Podgląd" >/dev/null && fail "the scale $1 went on to the preview"
  take_window Drukuj "after the message on the scale $1"
}
# From "Drukuj" (Enter there) through "Parametry formatki" and "Podgląd"
# into the PDF file $1 (named in "Zapisz wydruk jako" the first time; the
# printer keeps it for the run's later prints); its page count in $pages,
# every page drawn on.
print_to_pdf() {
  local n drawn page
  rm -f "$1"
  key Return
  take_window "Parametry formatki" "after OK in \"Drukuj\""
  type_text "Jan Kowalski"
  key Return
  take_window "Podgląd" "after OK in \"Parametry formatki\""
  preview_to_pdf "$1" " $1"
  rm -f "$scratch"/strona-*.png
  timeout 60 pdftoppm -r 40 -png "$1" "$scratch/strona" || fail "the printout $1 cannot be drawn"
  drawn=("$scratch"/strona-*.png)
  [ "${#drawn[@]}" -eq "$pages" ] || fail "pdftoppm drew ${#drawn[@]} pages of $pages"
  for page in "${drawn[@]}"; do
    n=$(timeout 20 convert "$page" -fill black +opaque '#FFFFFF' -fill white -opaque '#FFFFFF' \
      -format '%[fx:int((1-mean)*w*h+0.5)]' info: 2>/dev/null || echo 0)
    [ "$n" -ge 100 ] || fail "the printout's page $(basename "$page") of $1 is blank ($n pixels drawn)"
  done
}

check_print_one_page() {
  local set="$scratch/pageset" n width
  export CUPS_SERVER="$scratch/no-cups"
  open_fresh_set pageset
  unset CUPS_SERVER
  cp "$(dirname "$0")/../examples/ramka.for" "$set/ramka.for"
  mouse_to 1000 20

  # An area about one page at 1:1000, whose frame's empty margin reaches
  # beyond the page.
  key alt+m w s
  sleep 0.5
  click_at 200 150
  click_at 340 345
  take_window Drukuj "after the area was pointed"
  shot page-empty
  width=$(timeout 20 convert "$scratch/page-empty.png[150x22+$((wx + 322))+$((wy + 160))]" +repage -alpha off \
    -colorspace gray -threshold 40% -negate -bordercolor black -border 1 -trim -format '%w' info: 2>/dev/null || echo 0)
  [ "$width" -ge 30 ] || fail "\"Drukuj\" shows no page count under its sketch ($width pixels of text)"
  refuse_scale 0
  refuse_scale 99999999999
  key alt+s ctrl+a
  type_text 1000
  key alt+f ctrl+a
  type_text "$set/ramka.for"
  key Tab
  sleep 0.5
  shot page-frame
  n=$(sketch_differ page-empty page-frame)
  [ "$n" -ge 50 ] || fail "the sketch and the page count did not take the frame's margins ($n pixels changed)"
  width=$(frame_field_text_width page-frame)
  [ "$width" -ge 20 ] && [ "$width" -le 100 ] ||
    fail "\"Formatka\" does not show the frame by its file name ($width pixels of text)"
  # No page of the printout is blank.
  key alt+s
  print_to_pdf "$scratch/obszar1.pdf"
  [ "$pages" -le 2 ] || fail "an area of about one page printed $pages pages"

  # An area that fits one page with the frame: the dialog shows the frame
  # of the last print; one page prints.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  key alt+m w s
  sleep 0.5
  click_at 200 180
  click_at 320 330
  take_window Drukuj "when an area was pointed again"
  shot page-again
  width=$(frame_field_text_width page-again)
  [ "$width" -ge 20 ] && [ "$width" -le 100 ] ||
    fail "\"Drukuj\" does not show the frame of the last print ($width pixels of text in \"Formatka\")"
  key alt+s ctrl+a
  type_text 1000
  print_to_pdf "$scratch/obszar1.pdf"
  [ "$pages" -eq 1 ] || fail "an area that fits one page printed $pages pages"
  close_set_unchanged "printing one page"
}

# True once the layer files of the set $1 differ from the sums $2.
set_changed() { [ "$(layer_sums "$1")" != "$2" ]; }
# A second instance of the program in the set's folder, its frame in
# $second (the visible "Tolvika" frame other than $frame).
second_frame() {
  local w width
  for w in $(visible Tolvika); do
    [ "$w" = "$frame" ] && continue
    width=$(timeout 5 xwininfo -id "$w" | sed -n 's/^ *Width: *//p')
    [ "${width:-0}" -gt 400 ] && { echo "$w"; return 0; }
  done
  return 1
}

check_other_workstation() {
  local set="$scratch/sharedset" n first second second_pid chooser
  open_fresh_set sharedset
  first=$frame
  mouse_to 1000 20
  settled shared-first

  # The other workstation: the same set, a line drawn and saved, the
  # program ended.
  (cd "$set" && exec "$scratch/bin/tolvika") >"$scratch/second.log" 2>&1 &
  second_pid=$!
  pids+=("$second_pid")
  wait_for 300 second_frame || fail "the second instance showed no frame"
  second=$(second_frame)
  frame=$second
  map=$second
  timeout 10 xdotool windowactivate --sync "$second" || fail "the second frame cannot be activated"
  sleep 0.5
  key alt+b o
  wait_for 100 visible "Wybór bazy" || fail "the second instance's chooser did not open"
  chooser=$(visible "Wybór bazy" | head -n1)
  timeout 10 xdotool windowactivate --sync "$chooser" || fail "the chooser cannot be activated"
  sleep 0.5
  key Down Return
  wait_for 100 no_window "Wybór bazy" || fail "Enter left the second instance's chooser open"
  timeout 10 xdotool windowactivate --sync "$second" || fail "the second frame cannot be activated"
  map_origin
  mouse_to 1000 20
  settled shared-second
  activate_line_sublayer
  draw_line 150 300 260 460
  mouse_to 1000 20
  settled shared-drawn
  n=$(differ shared-second shared-drawn 140 290 130 180)
  [ "$n" -ge 30 ] || fail "the second instance drew no line ($n pixels)"
  key alt+b z
  wait_for 100 visible "Potwierdź" || fail "closing the second instance's set asked nothing"
  sleep 0.3
  key alt+t
  wait_for 100 set_changed "$set" "$original" || fail "the second instance did not save its line"
  sleep 0.5
  key alt+b w
  wait_for 200 ended "$second_pid" || fail "the second instance did not end"

  # The first instance: the line is not there until the layers are read
  # again; "Odczytaj całość" of the layer panel reads it in.
  frame=$first
  map=$first
  timeout 10 xdotool windowactivate --sync "$first" || fail "the first frame cannot be activated"
  map_origin
  mouse_to 1000 20
  settled shared-before
  open_layer_panel
  key Home
  panel_button 0
  sleep 1
  key Escape
  wait_for 100 no_window Eksplorator || fail "Escape left the layer panel open"
  timeout 10 xdotool windowactivate --sync "$first" || fail "the first frame cannot be activated"
  mouse_to 1000 20
  settled shared-read
  n=$(differ shared-before shared-read 140 290 130 180)
  [ "$n" -ge 30 ] || fail "\"Odczytaj całość\" did not show the other workstation's line ($n pixels)"
  key alt+b z
  sleep 1
  visible "Potwierdź" >/dev/null && fail "reading the other workstation's objects changed the layers"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after reading another's objects"
  work="$scratch/work"
}
extra_checks+=(check_whole_map check_ruler_and_ratio check_print_one_page check_other_workstation)
