# Parcel editing switched on and parcels locked for editing on a fresh
# example set, by keyboard and mouse.
#
# 1. "Pokaż listwę do edy&cji połączeń" (Alt+D, C) shows the toolbar
#    "Edycja połączeń" in a row of its own; its 21 buttons are found on the
#    screenshot by their pictures, coloured when enabled, grey when not:
#    only the switch "Rozpoczęcie lub zakończenie edycji działek bez zapisu
#    zmian" is enabled. Its click switches editing on: the locking commands
#    and the release are enabled with it, and the editing tools; the map
#    and the lock file stay as they were.
# 2. "Blokuj do edycji wskazane działki" pressed, a click inside a parcel
#    draws it and its neighbours about that place in colours the map did
#    not have (the edit colours), and the base's lock file (tolvika.loc)
#    holds their names; the tool stays down for a second parcel, which takes
#    the edit colours too; raised, a click locks nothing. "Blokuj do edycji
#    wszystkie wybrane działki" takes much more of the map into the edit
#    colours and locks every parcel; "Odblokuj wszystkie zablokowane
#    działki" (nothing changed: no question) brings the map back as it was
#    before the locking and empties the lock file.
# 3. A second process (another workstation, user 2, on the same base: the
#    parcel editor's helper program of the tests) locks the name of a point
#    of the first parcel: pointing that parcel opens "Blokada" with a
#    message; its Tab order goes round the holder box and OK; Enter (the
#    focus in the holder box) closes it, and the map and the lock file are
#    as before. The helper moves a
#    parcel of the second pointing in the base: pointing it opens "Zmiany w
#    bazie", whose Tab order goes round OK and "Szczegóły"; the space bar
#    on "Szczegóły" opens the list (the window grows, the parcel's number
#    in it; the Tab order then goes round OK and the two lists); Escape
#    closes it, and the map and the lock file are as before.
# 4. The switch clicked again switches editing off: the panel is disabled
#    again but for the switch.
# 5. Editing on again, a third parcel locked, the set closed ("&Zamknij
#    bazę"): nothing was changed, so nothing is asked; once the document
#    window has gone, with the program still running, the lock file holds
#    none of this workstation's names and the second workstation locks each
#    of them.
# 6. The set opened again, editing on, the third parcel locked again, the
#    program ended with editing on: it ends with 0, the lock file holds
#    none of its names, the second workstation locks each of them, and the
#    layer files are as they were.
#
# The point chooser "Wybór punktu" opens only from the connection tools of
# the editor: 083-parceltools meets it.
# Sourced by scripts/xcheck.

# The top docks of the frame, where the toolbars stand, and the map inside
# the document window under them (frame coordinates).
pe_docks=(0 20 1000 105)
pe_map=(10 96 980 584)
pe_hints=(SelAll SelRect UnSel CloseEdit AddLotName DelLotName MoveEditLotName AddByNumbers DeleteByNumbers
  AddByMouse DeleteByMouse AddChainByMouse OpenEdit CheckArea ModifyConnection UndoDelete SelByWindow
  SelByMouse DivideConnection DivideLot ReplaceLotName)
# Enabled with editing on: the locking commands (SelAll, SelRect, UnSel,
# SelByWindow, SelByMouse), the connection tools, closing, the division
# window and the switch; the parcel tools wait for the parcel numbers to be
# shown, UndoDelete for a deletion.
pe_editing_on="1 1 1 1 0 0 0 1 1 1 1 1 1 1 1 0 1 1 1 1 0"
pe_editing_off="0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0"

# A settled screenshot $1, the pointer away from the toolbars and the map.
pe_settled() {
  mouse_to 1000 20
  settled "$1"
}

# --- The toolbar -----------------------------------------------------------------

# "Pokaż listwę do edy&cji połączeń" (Alt+D, C) shows the toolbar in a row
# of its own: $pe_top is the frame y of that row, the first strip under the
# menu bar that changed at the left.
pe_show_toolbar() {
  local n y
  activate_frame
  map_origin
  pe_settled pe-before-toolbar
  key alt+d c
  pe_settled pe-toolbar
  n=$(differ pe-before-toolbar pe-toolbar "${pe_docks[@]}")
  [ "$n" -ge 200 ] || fail "\"Pokaż listwę do edycji połączeń\" (Alt+D, C) showed no toolbar ($n pixels changed in the docks)"
  pe_top=$(first_changed_strip pe-before-toolbar pe-toolbar 30 110)
  [ -n "$pe_top" ] || fail "\"Edycja połączeń\" did not show in a row of its own"
}

# The buttons of the toolbar by their pictures on the screenshot $1: the
# columns of the row that are not the toolbar's surface, in runs; the
# narrow run at the left is the toolbar's grip, each other run one
# button's picture. Sets pe_bx (the centre x of each of the 21 buttons, in
# their order) and pe_by (the centre y of the pictures).
pe_locate_buttons() {
  local region="600x22+$ox+$((oy + pe_top))" row_pixels
  row_pixels=$(region_pixels "$1" "$region")
  # The toolbar's surface is its most frequent colour.
  pe_bx=($(awk '
    { count[$3]++; colour[NR] = $3; px[NR] = $1; py[NR] = $2 }
    END {
      for (c in count) if (count[c] > most) { most = count[c]; surface = c }
      # Rows mostly off the surface are the edges of the bar, not pictures.
      for (i = 1; i <= NR; i++) if (colour[i] != surface) off[py[i]]++
      for (i = 1; i <= NR; i++) if (colour[i] != surface && off[py[i]] < 300) ink[px[i]] = 1
      start = -1
      for (x = 0; x <= 600; x++) {
        if ((x in ink) && start < 0) start = x
        if (!(x in ink) && start >= 0) { if (x - start >= 8) printf "%d ", (start + x - 1) / 2; start = -1 }
      }
    }' <<<"$row_pixels"))
  [ "${#pe_bx[@]}" -eq 21 ] || fail "the toolbar \"Edycja połączeń\" shows ${#pe_bx[@]} button pictures, not 21 (at ${pe_bx[*]})"
  pe_by=$((pe_top + $(awk -v left="$((pe_bx[0] - 8))" '
    { count[$3]++; colour[NR] = $3; px[NR] = $1; py[NR] = $2 }
    END {
      for (c in count) if (count[c] > most) { most = count[c]; surface = c }
      top = -1
      for (i = 1; i <= NR; i++) if (colour[i] != surface) off[py[i]]++
      for (i = 1; i <= NR; i++)
        if (colour[i] != surface && px[i] >= left && off[py[i]] < 300) { if (top < 0 || py[i] < top) top = py[i]; if (py[i] > bottom) bottom = py[i] }
      print int((top + bottom) / 2)
    }' <<<"$row_pixels")))
}

# The coloured pixels of button $2 (1 to 21) on the screenshot $1: none when
# it is disabled (its picture drawn grey).
pe_colour_pixels() {
  local x=${pe_bx[$(($2 - 1))]}
  timeout 20 convert "$scratch/$1.png[18x18+$((ox + x - 9))+$((oy + pe_by - 9))]" +repage -alpha off \
    -colorspace HCL -channel G -separate +channel -threshold 15% -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null ||
    echo 0
}
# The screenshot $1 shows the buttons enabled as the list $2 (1 enabled, 0
# disabled, in the toolbar's order); $3 says when, for the messages.
pe_check_enabled() {
  local want=($2) i n wrong=""
  for i in $(seq 21); do
    n=$(pe_colour_pixels "$1" "$i")
    if [ "${want[i - 1]}" = 1 ] && [ "$n" -lt 5 ]; then wrong+=" ${pe_hints[i - 1]} (disabled)"; fi
    if [ "${want[i - 1]}" = 0 ] && [ "$n" -gt 0 ]; then wrong+=" ${pe_hints[i - 1]} (enabled)"; fi
  done
  [ -z "$wrong" ] || fail "$3 the edit toolbar shows wrongly:$wrong"
}
# Pixels that differ on the button $3 between the screenshots $1 and $2.
pe_button_differ() { differ "$1" "$2" $((pe_bx[$3 - 1] - 11)) $((pe_by - 11)) 23 23; }
pe_click_button() { click_at "${pe_bx[$1 - 1]}" "$pe_by"; }

# --- The lock file ---------------------------------------------------------------

# An unsigned number of $2 bytes (2 or 4) at offset $3 of the file $1.
pe_uint() { od -A n -t "u$2" -j "$3" -N "$2" "$1" | tr -d ' '; }
# The names the lock file of the parcel base holds, over every slot, one a
# line, sorted: "<holder> P <number>" for a point, "<holder> L <number>" for
# a parcel (the holder: the user number of the slot's workstation).
pe_locked() {
  local file="$work/dzialki/tolvika.loc" slots size i off owner lots points j entry len
  [ -f "$file" ] || fail "the parcel base has no lock file"
  slots=$(pe_uint "$file" 2 2)
  size=$(pe_uint "$file" 4 4)
  for ((i = 0; i < slots && i < 64; i++)); do
    off=$((9 + i * (11 + size)))
    owner=$(pe_uint "$file" 2 "$off")
    lots=$(pe_uint "$file" 4 $((off + 2)))
    points=$(pe_uint "$file" 4 $((off + 6)))
    for ((j = 0; j < points && j < 400; j++)); do
      entry=$((off + 11 + j * 20))
      len=$(pe_uint "$file" 1 "$entry")
      echo "$owner P $(dd if="$file" bs=1 skip=$((entry + 1)) count="$len" 2>/dev/null)"
    done
    for ((j = 0; j < lots && j < 400; j++)); do
      entry=$((off + 11 + size - (lots - j) * 26))
      len=$(pe_uint "$file" 1 "$entry")
      echo "$owner L $(dd if="$file" bs=1 skip=$((entry + 1)) count="$len" 2>/dev/null)"
    done
  done | sort
}
# The names of this workstation (every holder but the second
# workstation, user 2) of the kind $1 (P or L), one a line.
pe_mine() { pe_locked | awk -v kind="$1" '$1 != 2 && $2 == kind { print $3 }'; }
pe_count() { grep -c . <<<"$1" || true; }

# --- The second workstation --------------------------------------------------------

# The second-process program of the parcel editor's tests (another
# workstation, user 2): one command a line, one answer line.
pe_peer_start() {
  local bin
  bin="$(dirname "$program")/parcels_lockpeer"
  [ -x "$bin" ] || fail "no second-process program $bin beside the program"
  coproc PE_PEER { exec "$bin" 2>"$scratch/pe-peer.log"; }
  pids+=("$PE_PEER_PID")
  pe_ask "openws $work/dzialki"
  [ "$pe_answer" = "ok 0" ] || fail "the second workstation did not open the base: $pe_answer"
}
# Sends the command $1 to the second workstation; its answer in pe_answer.
pe_ask() {
  pe_answer=""
  echo "$1" >&"${PE_PEER[1]}" || fail "the second workstation does not take \"$1\""
  IFS= read -r -t 30 pe_answer <&"${PE_PEER[0]}" || fail "the second workstation did not answer \"$1\""
}
pe_peer_stop() {
  { echo quit >&"${PE_PEER[1]}"; } 2>/dev/null || true
  wait_for 100 ended "$PE_PEER_PID" || fail "the second workstation did not end"
}

# --- Windows -----------------------------------------------------------------------

# A visible window of the program other than the frame.
pe_other_window() {
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [ "$w" != "$frame" ] && { echo "$w"; return 0; }
  done
  return 1
}
# No window but the frame shows (after $1).
pe_no_other_window() {
  sleep 0.5
  local w
  if w=$(pe_other_window); then
    fail "$1 showed the window \"$(timeout 5 xdotool getwindowname "$w" 2>/dev/null)\""
  fi
  ended "$program_pid" && fail "the program ended after $1"
  return 0
}
# Dark pixels in the client region ($2, $3, $4 wide, $5 high) of the
# window taken last (its client corner wx, wy) on the screenshot $1.
pe_window_ink() {
  timeout 20 convert "$scratch/$1.png[${4}x${5}+$((wx + $2))+$((wy + $3))]" +repage -alpha off \
    -colorspace gray -threshold 50% -format '%[fx:int((1-mean)*w*h+0.5)]' info: 2>/dev/null || echo 0
}
# The width and height of the window captioned $1, measured once it stays
# (a dialog's native window may be made again as it shows or grows).
pe_window_size() {
  local w info _
  for _ in $(seq 20); do
    w=$(visible "$1" | head -n1) && [ -n "$w" ] &&
      info=$(timeout 5 xwininfo -id "$w" 2>/dev/null) && [ "$(visible "$1" | head -n1)" = "$w" ] && {
      echo "$(sed -n 's/^ *Width: *//p' <<<"$info") $(sed -n 's/^ *Height: *//p' <<<"$info")"
      return 0
    }
    sleep 0.25
  done
  fail "the window \"$1\" cannot be measured"
}
# The Tab order of the window captioned $1 (taken with take_window, screenshots
# $2-tab...): each Tab moves the focus, which changes what the window shows
# (but the Tab $4, whose move shows nothing: the focus from an empty list
# to the default button, which looks the same with it or without it);
# after $3 Tabs the window is as at first, and one Tab more as after the
# first: the focus went round the $3 controls. A move changes at least
# pe_tab_moved pixels (10), the same focus at most pe_tab_same (5): a
# window with an edit, whose caret blinks, asks for more of both.
pe_tab_cycle() {
  local i n size moved=${pe_tab_moved:-10} same=${pe_tab_same:-5}
  size=($(pe_window_size "$1"))
  local ww=${size[0]} wh=${size[1]}
  shot "$2-tab0"
  for i in $(seq $(($3 + 1))); do
    key Tab
    sleep 0.3
    shot "$2-tab$i"
    [ "$i" = "${4:-}" ] || [ "$i" -gt "$3" ] && continue
    n=$(window_differ "$2-tab$((i - 1))" "$2-tab$i" 0 0 "$ww" "$wh")
    [ "$n" -ge "$moved" ] || fail "Tab $i changed little in $2 ($n pixels): the focus did not move"
  done
  n=$(window_differ "$2-tab0" "$2-tab$3" 0 0 "$ww" "$wh")
  [ "$n" -le "$same" ] || fail "$3 Tabs did not bring the focus back in $2 ($n pixels differ)"
  n=$(window_differ "$2-tab1" "$2-tab$(($3 + 1))" 0 0 "$ww" "$wh")
  [ "$n" -le "$same" ] || fail "Tab $(($3 + 1)) did not take the focus where the first did in $2 ($n pixels differ)"
}

# --- The steps -------------------------------------------------------------------

# The toolbar shown, its buttons found: only OpenEdit enabled. Its click
# switches editing on.
pe_switch_on() {
  local n
  pe_show_toolbar
  pe_locate_buttons pe-toolbar
  pe_check_enabled pe-toolbar "$pe_editing_off" "With editing off"
  pe_click_button 13
  pe_settled pe-editing
  pe_no_other_window "switching editing on"
  n=$(differ pe-toolbar pe-editing "${pe_docks[@]}")
  [ "$n" -ge 100 ] || fail "a click on OpenEdit changed little in the docks ($n pixels)"
  pe_check_enabled pe-editing "$pe_editing_on" "With editing on"
  n=$(differ pe-toolbar pe-editing "${pe_map[@]}")
  [ "$n" -le 5 ] || fail "switching editing on changed the map ($n pixels)"
  [ -z "$(pe_mine P)$(pe_mine L)" ] || fail "switching editing on locked names: $(pe_locked)"
}

# The places of the parcels pointed at (frame coordinates), from the drawn
# extent of the map: inside the fields of the second, sixth and tenth
# parcel strips east of the village road (the strips run across the map,
# about 23 pixels high at this scale), so that no two of them share a
# neighbour.
pe_places() {
  local box
  box=($(map_box pe-editing "${pe_map[@]}"))
  local x=$((box[0] + 83 * (box[2] - box[0]) / 100)) y=${box[1]}
  pe_a=("$x" $((y + 34)))
  pe_b=("$x" $((y + 126)))
  pe_d=("$x" $((y + 218)))
}

# The pixels of the map region, one a line: "x y colour".
pe_pixels() {
  region_pixels "$1" "${pe_map[2]}x${pe_map[3]}+$((ox + pe_map[0]))+$((oy + pe_map[1]))"
}
# The edit colours: the colours that the map on the screenshot $2 shows
# (5 pixels or more) and the one on $1 did not, one a line.
pe_new_colours() {
  awk 'NR == FNR { seen[$3] = 1; next } !($3 in seen) { count[$3]++ }
    END { for (c in count) if (count[c] >= 5) print c }' <(pe_pixels "$1") <(pe_pixels "$2")
}
# The map pixels that changed from the screenshot $1 to $2 into one of
# the edit colours: "count left top right bottom" (frame coordinates).
pe_edit_change() {
  paste -d' ' <(pe_pixels "$1") <(pe_pixels "$2") | awk -v colours="$pe_colours" -v x0="${pe_map[0]}" -v y0="${pe_map[1]}" '
    BEGIN { n = split(colours, list, " "); for (i = 1; i <= n; i++) edit[list[i]] = 1 }
    $3 != $6 && ($6 in edit) {
      count++
      if (count == 1 || $1 < left) left = $1
      if (count == 1 || $1 > right) right = $1
      if (count == 1 || $2 < top) top = $2
      if (count == 1 || $2 > bottom) bottom = $2
    }
    END { printf "%d %d %d %d %d\n", count, left + x0, top + y0, right + x0, bottom + y0 }'
}

# The parcel at $1 $2 pointed with SelByMouse down (screenshot $3, the one
# before it $4): the map draws it in the edit colours about that place
# (a parcel strip and its neighbours, some 70 pixels high), and the lock
# file gains their names.
pe_point_parcel() {
  local before n change lots
  before=$(pe_count "$(pe_mine L)")
  click_at "$1" "$2"
  pe_settled "$3"
  pe_no_other_window "locking the parcel at $1, $2"
  if [ -z "${pe_colours:-}" ]; then
    pe_colours=$(pe_new_colours "$4" "$3" | tr '\n' ' ')
    [ -n "$pe_colours" ] || fail "the parcel pointed at $1, $2 shows in no colour the map did not have"
  fi
  change=($(pe_edit_change "$4" "$3"))
  [ "${change[0]}" -ge 30 ] || fail "the parcel pointed at $1, $2 did not take the edit colours ($pe_colours: ${change[0]} pixels)"
  [ "${change[2]}" -le "$2" ] && [ "${change[4]}" -ge "$2" ] && [ $((change[4] - change[2])) -le 120 ] &&
    [ "${change[1]}" -le "$1" ] && [ "${change[3]}" -ge "$1" ] ||
    fail "the parcel pointed at $1, $2 took the edit colours at ${change[*]:1}, not about that place"
  # The parcel comes with its neighbours across its boundary connections:
  # those connections are edited, the neighbours' others border.
  lots=$(pe_count "$(pe_mine L)")
  [ "$lots" -gt "$before" ] && [ "$lots" -le $((before + 8)) ] ||
    fail "the parcel pointed at $1, $2 left $lots parcels locked, $before before: $(pe_locked)"
}

# 318 by two parcels, 301 for all of them, 303 back to nothing.
pe_lock_and_release() {
  local n change
  pe_places
  pe_click_button 18
  pe_settled pe-318-down
  n=$(pe_button_differ pe-editing pe-318-down 18)
  [ "$n" -ge 10 ] || fail "SelByMouse did not stay down ($n pixels changed on it)"
  pe_point_parcel "${pe_a[@]}" pe-locked-a pe-318-down
  pe_lot_a=$(pe_mine L)
  pe_points_a=$(pe_mine P)
  [ "$(pe_count "$pe_points_a")" -ge 3 ] || fail "the parcel $pe_lot_a was locked without its points: $(pe_locked)"
  # The tool stays for a second parcel.
  n=$(pe_button_differ pe-318-down pe-locked-a 18)
  [ "$n" -le 5 ] || fail "SelByMouse came up after the first parcel ($n pixels changed on it)"
  pe_point_parcel "${pe_b[@]}" pe-locked-ab pe-locked-a
  # One parcel that the second pointing took and the first did not.
  pe_lot_b=$(pe_mine L | grep -v -x -F "$pe_lot_a" | sed -n 1p)
  # Raised, the tool ends: a third click locks nothing.
  pe_click_button 18
  click_at "${pe_d[@]}"
  pe_settled pe-318-up
  n=$(differ pe-locked-ab pe-318-up "${pe_map[@]}")
  [ "$n" -le 5 ] || fail "a click with SelByMouse raised changed the map ($n pixels)"
  n=$(pe_button_differ pe-editing pe-318-up 18)
  [ "$n" -le 5 ] || fail "SelByMouse did not come up ($n pixels differ on it)"

  # Every loaded parcel.
  pe_click_button 1
  pe_settled pe-locked-all
  pe_no_other_window "SelAll"
  change=($(pe_edit_change pe-locked-ab pe-locked-all))
  [ "${change[0]}" -ge 1000 ] || fail "SelAll took too little of the map into the edit colours (${change[0]} pixels)"
  n=$(pe_count "$(pe_mine L)")
  [ "$n" -ge 50 ] || fail "SelAll locked $n parcels"

  # Released: the map as before the locking, nothing locked.
  pe_click_button 3
  pe_settled pe-released
  pe_no_other_window "UnSel with nothing changed"
  n=$(differ pe-editing pe-released "${pe_map[@]}")
  [ "$n" -le 5 ] || fail "UnSel did not bring the map back ($n pixels differ from before the locking)"
  [ -z "$(pe_locked)" ] || fail "UnSel left names in the lock file: $(pe_locked)"
  pe_check_enabled pe-released "$pe_editing_on" "After UnSel"
}

# The second workstation holds a point of the first parcel: "Blokada";
# it changes the second parcel: "Zmiany w bazie". Nothing is locked.
pe_refusals() {
  local point n height size
  pe_peer_start
  point=$(head -n1 <<<"$pe_points_a")
  pe_ask "lockpts $point"
  [ "$pe_answer" = "ok 1 0" ] || fail "the second workstation did not lock the point $point: $pe_answer"
  pe_held="2 P $point"
  [ "$(pe_locked)" = "$pe_held" ] || fail "the lock file holds other than the point $point: $(pe_locked)"

  activate_frame
  pe_click_button 18
  click_at "${pe_a[@]}"
  take_window Blokada "when the parcel $pe_lot_a with the point $point held elsewhere was pointed"
  check_window_shows "$win" pe-blokada "the window \"Blokada\""
  # The message over the holder box: a line of text.
  n=$(pe_window_ink pe-blokada 8 8 300 34)
  [ "$n" -ge 100 ] || fail "\"Blokada\" shows no message ($n dark pixels)"
  pe_tab_cycle Blokada pe-blokada 2
  key Return
  wait_for 100 no_window Blokada || fail "Enter left \"Blokada\" open"
  activate_frame
  pe_settled pe-refused-a
  pe_no_other_window "closing \"Blokada\""
  n=$(differ pe-released pe-refused-a "${pe_map[@]}")
  [ "$n" -le 5 ] || fail "the refused parcel changed the map ($n pixels)"
  [ "$(pe_locked)" = "$pe_held" ] || fail "the refused lock changed the lock file: $(pe_locked)"

  # The second parcel changed in the base since it was loaded.
  pe_ask "movelot $pe_lot_b"
  [ "$pe_answer" = "ok 0" ] || fail "the second workstation did not change the parcel $pe_lot_b: $pe_answer"
  click_at "${pe_b[@]}"
  take_window "Zmiany w bazie" "when the parcel $pe_lot_b changed elsewhere was pointed"
  check_window_shows "$win" pe-unity "the window \"Zmiany w bazie\""
  size=($(pe_window_size "Zmiany w bazie"))
  height=${size[1]}
  pe_tab_cycle "Zmiany w bazie" pe-unity 2
  # "Szczegóły", where the Tabs left the focus, pressed by the space bar.
  key space
  sleep 0.5
  size=($(pe_window_size "Zmiany w bazie"))
  n=${size[1]}
  [ "$n" -gt $((height + 40)) ] || fail "\"Szczegóły\" did not open the list (the window $height, then $n pixels high)"
  # Measured again: the window may move as it grows.
  take_window "Zmiany w bazie" "after \"Szczegóły\""
  check_window_shows "$win" pe-unity-details "the list of \"Zmiany w bazie\""
  # The parcel's number in the list of out-of-date parcels (the left one,
  # under its caption).
  n=$(pe_window_ink pe-unity-details 10 196 180 16)
  [ "$n" -ge 20 ] || fail "the list of \"Zmiany w bazie\" shows no out-of-date parcel ($n dark pixels)"
  # Opened, "Szczegóły" is off: the focus goes from OK to the two lists;
  # the empty list of points shows none, so the Tab back to OK looks the
  # same. The focus stays in the window's first list.
  pe_tab_cycle "Zmiany w bazie" pe-unity-open 3 3
  key Escape
  wait_for 100 no_window "Zmiany w bazie" || fail "Escape left \"Zmiany w bazie\" open"
  activate_frame
  pe_settled pe-refused-b
  pe_no_other_window "closing \"Zmiany w bazie\""
  n=$(differ pe-released pe-refused-b "${pe_map[@]}")
  [ "$n" -le 5 ] || fail "the out-of-date parcel changed the map ($n pixels)"
  [ "$(pe_locked)" = "$pe_held" ] || fail "the out-of-date parcel changed the lock file: $(pe_locked)"
  pe_click_button 18
}

# OpenEdit raised: editing off, the panel disabled.
pe_switch_off() {
  local n
  pe_click_button 13
  pe_settled pe-off
  pe_no_other_window "switching editing off"
  pe_check_enabled pe-off "$pe_editing_off" "With editing switched off"
  n=$(differ pe-released pe-off "${pe_map[@]}")
  [ "$n" -le 5 ] || fail "switching editing off with nothing locked changed the map ($n pixels)"
  [ "$(pe_locked)" = "$pe_held" ] || fail "switching editing off changed the lock file: $(pe_locked)"
}

# 5. Editing on again, the third parcel locked, the set closed: no
#    question, and the names are given back when the document window goes.
pe_close_editing() {
  local lots points
  pe_click_button 13
  pe_click_button 18
  pe_settled pe-again
  pe_point_parcel "${pe_d[@]}" pe-locked-d pe-again
  pe_click_button 18
  lots=$(pe_mine L)
  points=$(pe_mine P)
  activate_frame
  key alt+b z
  sleep 1
  pe_no_other_window "closing the set with a parcel locked and nothing changed"
  # The document window goes: the frame shows no map.
  for _ in $(seq 20); do
    shot pe-closed
    [ "$(colours pe-closed "900x500+$((ox + 50))+$((oy + 150))")" -le 2 ] && break
    sleep 0.5
  done
  [ "$(colours pe-closed "900x500+$((ox + 50))+$((oy + 150))")" -le 2 ] || fail "the document window stays after \"Zamknij bazę\""
  [ -z "$(pe_mine P)$(pe_mine L)" ] || fail "the document closed with editing on left names in the lock file: $(pe_locked)"
  ended "$program_pid" && fail "the program ended when the set closed"
  pe_peer_takes "$lots" "$points" "after the set closed"
}

# The second workstation locks the parcels $1 and the points $2 (one a
# line), then gives back all it holds; $3 says after what.
pe_peer_takes() {
  pe_ask "locklots $(tr '\n' ' ' <<<"$1")"
  [ "$pe_answer" = "ok 1 0" ] || fail "the second workstation cannot lock the parcels $(tr '\n' ' ' <<<"$1")$3: $pe_answer"
  pe_ask "lockpts $(tr '\n' ' ' <<<"$2")"
  [ "$pe_answer" = "ok 1 0" ] || fail "the second workstation cannot lock the points $(tr '\n' ' ' <<<"$2")$3: $pe_answer"
  pe_ask unlockall
  [[ "$pe_answer" = "ok 1 1" ]] || fail "the second workstation did not give its names back: $pe_answer"
  [ -z "$(pe_locked)" ] || fail "the lock file keeps names after the second workstation gave its own back: $(pe_locked)"
}

# 6. The set opened again (the chooser preselects it), editing on, the
#    third parcel locked again and the program ended ("&Wyjście") with
#    editing on: the names go with the edit, not with the process only (a
#    slot of an ended program keeps what it did not give back). The program
#    ends with 0 and the layer files are as they were.
pe_program_end_editing() {
  local lots points
  open_set Przyklad preselected
  map_origin
  pe_settled pe-reopened
  pe_check_enabled pe-reopened "$pe_editing_off" "With the set opened again"
  pe_click_button 13
  pe_click_button 18
  pe_settled pe-third
  pe_point_parcel "${pe_d[@]}" pe-locked-third pe-third
  pe_click_button 18
  lots=$(pe_mine L)
  points=$(pe_mine P)
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after parcel editing"
  [ -z "$(pe_mine P)$(pe_mine L)" ] || fail "the program ended with editing on left names in the lock file: $(pe_locked)"
  pe_peer_takes "$lots" "$points" "after the program ended"
  pe_peer_stop
  [ "$(layer_sums "$work")" = "$original" ] || fail "the layer files changed although nothing was saved"
  work="$scratch/work"
}

check_parcel_editing() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, parcel editing is left out"; return 0; }
  open_fresh_set parceledit
  map_origin
  pe_switch_on
  pe_lock_and_release
  pe_refusals
  pe_switch_off
  pe_close_editing
  pe_program_end_editing
}
extra_checks+=(check_parcel_editing)
