# The point and parcel toolbars' cursor tools on a fresh example set, by
# mouse and keyboard: each tool started by its menu twin (which presses its
# button), its picks made with the mouse on the map zoomed on the north-east
# corner of the sheet (the strips 155 and 154), its windows driven by keys.
#
# 1. The toolbars shown ("Pokaż &listwę" of the point and the parcel tool
#    lists, Alt+U, N, L and Alt+D, L, L), the point and parcel numbers
#    shown, the map zoomed ("Powiększ obszar", Ctrl+F3, two clicks).
# 2. "&Informacja o wskazanym punkcie" (Alt+U, N, I), a click on 0012-177:
#    "Podstawowe informacje o punkcie" shows; its Tab order goes round OK,
#    "&Więcej informacji" and "&Pomoc"; Enter (OK) closes it, the tool
#    stays: a click on 0012-180 opens it again, Escape closes it. Opened a
#    third time, Alt+W ("&Więcej informacji") puts the full window
#    "Informacja o punkcie" in its place, which Escape closes; the map as
#    before, the tool ended by its twin.
# 3. "&Informacja o wskazanej działce" (Alt+D, L, I), a click inside 155/2:
#    "Podstawowe informacje o działce"; its Tab order goes round "&Sumuj
#    powierzchnie", OK, "&Więcej informacji" and "&Pomoc". Alt+S ticks the
#    sum: the sum shows beside the box. Enter; a click inside 154/1: the
#    window comes with the box ticked and the sum shown (the running sum
#    carried over); Alt+S unticks it and the sum goes; Escape. Alt+W on a
#    third window shows "Informacja o działce", Escape closes it. The
#    parcel's outline, drawn while the window shows, is gone after it.
# 4. "&Modyfikacja parametrów wskazanego punktu" on 0012-9003 ("Operaty"
#    first, the opening's first write; "Edycja punktu", Escape: nothing
#    changed); "&Dodaj nowy punkt" inside 154/2 ("Dodawanie punktu",
#    0012-900, OK: the point shows, the base changed); "Modyfikacja
#    &współrzędnych wskazanego punktu" on 0012-174 and a second click: the
#    point and its number move, the base changed, the lock given back.
# 5. "Prze&suń numer działki, ..." on the number of 154/2 with a leader
#    ("Modyfikacja justyfikacji i odnośnika" on a right click, Alt+O).
# 6. The automatic placement in a rectangle ("Modyfikacja współrzędnych
#    numeru punktu" on a right click of the point-number tool).
#    The Tab order of "Edycja punktu", "Dodawanie punktu", "Modyfikacja
#    justyfikacji i odnośnika" and "Modyfikacja współrzędnych numeru
#    punktu" follows the screen (ppt_tab_walk).
# 7. The number of 0012-9003 moved by the point-number tool.
# 8. "Informacja" on a building: its survey document made active, shown
#    in the panel of the active document ("Pokaż aktywny &operat", Alt+M,
#    L, O, shown with the toolbars).
#
# Sourced by scripts/xcheck.

# The helpers of the parcel tools' check (the places of the example set,
# the Tab order), sourced here when that check is not run, without its
# check.
if ! declare -F pt_at >/dev/null; then
  ppt_checks=("${extra_checks[@]}")
  # shellcheck source=/dev/null
  . "$(dirname "$0")/xcheck.d/083-parceltools.sh"
  extra_checks=("${ppt_checks[@]}")
fi

# The control point in the corner of the sheet (local metres).
pt_places[9003]="712 472"

# The parcel base's files but the lock file: "sum name" lines.
ppt_base_sums() { (cd "$work/dzialki" && find . -type f ! -name '*.loc' | sort | xargs md5sum); }

# The window captioned $1 closed ($2 how): it goes, no other window of the
# program shows, the frame is active again.
ppt_closed() {
  wait_for 100 no_window "$1" || fail "$2 left \"$1\" open"
  activate_frame
  pe_no_other_window "$2 in \"$1\""
}

# A full redraw of the map, the display unchanged ("Pokaż &całe numery
# punktów", Alt+U, N, C, chosen again), kept as the screenshot $1.
ppt_redrawn() {
  activate_frame
  key alt+u n c
  pe_settled "$1"
}

# The sum's label in "Podstawowe informacje o działce" (client
# coordinates: x y width height), right of "Sumuj powierzchnie".
ppt_sum_label=(180 128 170 20)

# The Tab order of the window captioned $1 (taken last), the screenshots
# $2-walk...: from the first Tab on, Tab goes round its controls until the
# window shows as after the first (up to 30 Tabs; a blinking caret may
# differ by up to 30 pixels; the field focused as the window opens may
# show its text unselected then). The control each Tab reaches is where
# the window changed both as the focus came and as it went on (the
# default button, which looks the same with the focus, may show nothing:
# it is left out): those places, taken round from any control, follow
# the screen, from the top down, left to right among those beside each
# other. The focus is left on the control after the first.
ppt_tab_walk() {
  local size i j n count="" box centres=() region hidden=0
  size=($(pe_window_size "$1"))
  region="${size[0]}x${size[1]}+$wx+$wy"
  shot "$2-walk0"
  key Tab
  sleep 0.3
  shot "$2-walk1"
  for i in $(seq 2 31); do
    key Tab
    sleep 0.3
    shot "$2-walk$i"
    n=$(window_differ "$2-walk1" "$2-walk$i" 0 0 "${size[@]}")
    [ "$n" -le 30 ] && { count=$((i - 1)); break; }
  done
  [ -n "$count" ] || fail "30 Tabs did not bring the focus round in \"$1\""
  [ "$count" -ge 2 ] || fail "Tab does not move the focus in \"$1\""
  for i in $(seq "$count"); do
    # The box where the window changed both as the focus came and as it
    # went on: by the helper, else by masks of the two changes.
    if [ -z "$pixels" ] || ! box=$(timeout 20 "$pixels" changebox "$scratch/$2-walk$((i - 1)).png" "$scratch/$2-walk$i.png" \
      "$scratch/$2-walk$((i + 1)).png" "$region" 2>/dev/null); then
      for j in 0 1; do
        timeout 20 convert "$scratch/$2-walk$((i - 1 + j)).png[$region]" "$scratch/$2-walk$((i + j)).png[$region]" +repage \
          -compose difference -composite -colorspace gray -threshold 0 "$scratch/walk-mask$j.png" ||
          fail "the Tab order of \"$1\" cannot be measured"
      done
      box=$(timeout 20 convert "$scratch/walk-mask0.png" "$scratch/walk-mask1.png" -compose darken -composite -compose over \
        -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
    fi
    if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge 2 ]; then
      centres+=("$((BASH_REMATCH[3] - 1 + BASH_REMATCH[1] / 2)),$((BASH_REMATCH[4] - 1 + BASH_REMATCH[2] / 2)),$((BASH_REMATCH[4] - 1)),$((BASH_REMATCH[4] + BASH_REMATCH[2] - 2))")
    else
      hidden=$((hidden + 1))
    fi
  done
  [ "$hidden" -le 1 ] || fail "$hidden of the $count Tabs in \"$1\" show no control taking the focus"
  # Round from any control: at most one step goes back on the screen, to a
  # control wholly above, or beside (their heights overlapping) and left.
  echo "${centres[@]}" | tr ' ' '\n' | awk -F, -v caption="$1" '
    { x[NR] = $1; y[NR] = $2; top[NR] = $3; bottom[NR] = $4 }
    END {
      for (i = 1; i <= NR; i++) {
        j = i % NR + 1
        beside = top[j] <= bottom[i] && bottom[j] >= top[i]
        if (bottom[j] < top[i] || (beside && x[j] < x[i])) backs++
        order = order sprintf(" (%d, %d)", x[i], y[i])
      }
      if (backs > 1) { print "the Tab order of \"" caption "\" does not follow the screen: the focus goes round" order; exit 1 }
    }' >"$scratch/tab-walk.txt" || fail "$(cat "$scratch/tab-walk.txt")"
  echo "xcheck: the Tab order of \"$1\": $count controls at ${centres[*]}"
}

# --- 1. The toolbars, the numbers, the zoom -----------------------------------------

ppt_start() {
  local n y
  activate_frame
  map_origin
  pe_settled ppt-before
  pt_calibrate_sheet ppt-before
  key alt+u n l
  key alt+d l l
  pe_settled ppt-toolbars
  n=$(differ ppt-before ppt-toolbars 0 20 1000 105)
  [ "$n" -ge 400 ] || fail "\"Pokaż listwę\" of the point and parcel tool lists showed no toolbars ($n pixels changed in the docks)"
  # The panel of the active survey document ("Pokaż aktywny &operat",
  # Alt+M, L, O) in a row of its own under them: $ppt_panel_top is the
  # frame y of that row, the first strip that changed at the left.
  key alt+m l o
  pe_settled ppt-panel
  ppt_panel_top=$(first_changed_strip ppt-toolbars ppt-panel 30 140)
  [ -n "$ppt_panel_top" ] || fail "\"Pokaż aktywny operat\" did not show the panel of the active document in a row of its own"
  ppt_panel=(0 "$ppt_panel_top" 300 24)
  map_origin
  pe_settled ppt-toolbars
  pt_calibrate_sheet ppt-toolbars
  key alt+u n n
  key alt+d l n
  key ctrl+F3
  sleep 0.3
  click_at $(pt_at 718 236)
  click_at $(pt_at 640 492)
  pe_settled ppt-zoomed
  pe_no_other_window "the zoom on the corner of the sheet"
  pt_calibrate_corner ppt-zoomed
  ppt_redrawn ppt-zoomed
}

# --- 2. Point information -----------------------------------------------------------

# The point tool's click on the place $1 (a key of pt_places), 1 pixel
# beside it; the window captioned $2 taken (screenshot $3).
ppt_pick() {
  local p
  p=($(pt_place "$1"))
  activate_frame
  click_at $((p[0] + 1)) $((p[1] + 1))
  take_window "$2" "from a click on $1"
  check_window_shows "$win" "$3" "the window \"$2\""
}

ppt_point_info() {
  local n short=(0 0)
  key alt+u n i
  ppt_pick 177 "Podstawowe informacje o punkcie" ppt-point-short
  pt_tab_cycle "Podstawowe informacje o punkcie" ppt-point-short 3
  # Four Tabs left the focus on "Więcej informacji": back to OK.
  key shift+Tab
  key Return
  ppt_closed "Podstawowe informacje o punkcie" "Enter (OK)"
  ppt_pick 180 "Podstawowe informacje o punkcie" ppt-point-short-180
  # Another point, other values: the windows differ.
  short=($(pe_window_size "Podstawowe informacje o punkcie"))
  n=$(window_differ ppt-point-short-tab0 ppt-point-short-180 0 0 "${short[0]}" "${short[1]}")
  [ "$n" -ge 20 ] || fail "the short windows of 0012-177 and 0012-180 look the same ($n pixels differ)"
  key Escape
  ppt_closed "Podstawowe informacje o punkcie" Escape
  ppt_pick 177 "Podstawowe informacje o punkcie" ppt-point-short-again
  key alt+w
  take_window "Informacja o punkcie" "from \"Więcej informacji\""
  check_window_shows "$win" ppt-point-full "the window \"Informacja o punkcie\""
  no_window "Podstawowe informacje o punkcie" || fail "\"Więcej informacji\" left the short window open beside the full one"
  key Escape
  ppt_closed "Informacja o punkcie" Escape
  key alt+u n i
  pe_settled ppt-point-info-done
  n=$(pt_map_differ ppt-zoomed ppt-point-info-done)
  [ "$n" -le 5 ] || fail "the point information left the map changed ($n pixels)"
}

# --- 3. Parcel information with the area sum ----------------------------------------

ppt_lot_info() {
  local n size sum
  key alt+d l i
  activate_frame
  click_at $(pt_at 708 420)
  take_window "Podstawowe informacje o działce" "from a click inside 155/2"
  check_window_shows "$win" ppt-lot-short "the window \"Podstawowe informacje o działce\""
  pt_tab_cycle "Podstawowe informacje o działce" ppt-lot-short 4
  # Five Tabs left the focus on "Więcej informacji": back to OK.
  key shift+Tab
  size=($(pe_window_size "Podstawowe informacje o działce"))
  shot ppt-lot-ok
  key alt+s
  sleep 0.3
  shot ppt-lot-summed
  n=$(window_differ ppt-lot-ok ppt-lot-summed 0 0 "${size[0]}" "${size[1]}")
  [ "$n" -ge 40 ] || fail "Alt+S (\"Sumuj powierzchnie\") showed no sum ($n pixels changed)"
  # While the window shows, the parcel's outline is drawn over the map: its
  # west side, left of the window, takes another colour.
  ppt_outline=$(pt_line_colour ppt-zoomed ppt-lot-summed $(pt_segment 180 177)) ||
    fail "the window of 155/2 drew no outline of the parcel on the map"
  key Return
  ppt_closed "Podstawowe informacje o działce" "Enter (OK)"
  click_at $(pt_at 684 266)
  take_window "Podstawowe informacje o działce" "from a click inside 154/1"
  check_window_shows "$win" ppt-lot-carried "the window \"Podstawowe informacje o działce\" of 154/1"
  # The sum of both parcels beside the box: not the first one's.
  n=$(window_differ ppt-lot-summed ppt-lot-carried "${ppt_sum_label[@]}")
  [ "$n" -ge 20 ] || fail "the sum carried to 154/1 shows as it was for 155/2 alone ($n pixels differ)"
  key alt+s
  sleep 0.3
  shot ppt-lot-unticked
  n=$(window_differ ppt-lot-carried ppt-lot-unticked 0 0 "${size[0]}" "${size[1]}")
  [ "$n" -ge 40 ] || fail "the second window did not carry the running sum: unticking changed $n pixels"
  key Escape
  ppt_closed "Podstawowe informacje o działce" Escape
  click_at $(pt_at 708 420)
  take_window "Podstawowe informacje o działce" "from a third click inside 155/2"
  shot ppt-lot-cleared
  n=$(window_differ ppt-lot-short-tab0 ppt-lot-cleared 0 0 "${size[0]}" "${size[1]}")
  [ "$n" -le 30 ] || fail "the sum unticked still shows in the next window ($n pixels differ from the first)"
  key alt+w
  take_window "Informacja o działce" "from \"Więcej informacji\""
  check_window_shows "$win" ppt-lot-full "the window \"Informacja o działce\""
  key Escape
  ppt_closed "Informacja o działce" Escape
  key alt+d l i
  pe_settled ppt-lot-info-done
  # The outline of 155/2 is gone: its west side, left of the windows, is
  # drawn again in the connections' colour. (The connections redrawn over
  # the map cover the precinct boundary drawn after them until the next
  # full redraw: the map is compared after one.)
  n=$(pt_line_has ppt-lot-info-done $(pt_segment 180 177) "$ppt_outline")
  [ "$n" -le 1 ] || fail "the outline of 155/2 stays on the map after its window closed ($n of 9 places)"
  ppt_redrawn ppt-lot-info-redrawn
  n=$(pt_map_differ ppt-zoomed ppt-lot-info-redrawn)
  [ "$n" -le 5 ] || fail "the parcel information left the map changed ($n pixels)"
}

# --- 4. Point parameters, a point added, a point moved ------------------------------

# The label of the point number at the frame point ($1, $2) where the point
# stands: right of it, about its height ("x y width height").
ppt_label_at() { echo "$(($1 + 2)) $(($2 - 7)) 44 14"; }

# "&Modyfikacja parametrów wskazanego punktu" (Alt+U, N, M), a click on
# 0012-9003: "Operaty" asks for the active survey document (the first
# write of the opening), Escape; "Edycja punktu" shows; Escape (Anuluj)
# closes it; the base and
# the map as they were, no name of this workstation locked.
ppt_point_params() {
  local before n p
  before=$(ppt_base_sums)
  key alt+u n m
  p=($(pt_place 9003))
  activate_frame
  click_at $((p[0] + 1)) $((p[1] + 1))
  # The first write of this opening asks for the active survey document:
  # "Operaty", closed with Escape (none active), and then the point window.
  take_window Operaty "from a click on 0012-9003 with the first edit of the opening"
  check_window_shows "$win" ppt-operaty "the window \"Operaty\""
  key Escape
  take_window "Edycja punktu" "from a click on 0012-9003 after \"Operaty\""
  check_window_shows "$win" ppt-point-params "the window \"Edycja punktu\""
  no_window Operaty || fail "Escape left \"Operaty\" open"
  ppt_tab_walk "Edycja punktu" ppt-point-params
  key Escape
  ppt_closed "Edycja punktu" "Escape (Anuluj)"
  key alt+u n m
  pe_settled ppt-point-params-done
  n=$(pt_map_differ ppt-zoomed ppt-point-params-done)
  [ "$n" -le 5 ] || fail "the point window closed with Escape changed the map ($n pixels)"
  [ "$(ppt_base_sums)" = "$before" ] || fail "the point window closed with Escape changed the parcel base"
  [ -z "$(pe_mine P)" ] || fail "the point window closed with Escape left point names locked: $(pe_locked)"
}

# "&Dodaj nowy punkt" (Alt+U, N, D), a click inside 154/2 at u 690, v 420:
# "Dodawanie punktu" shows; 0012-900 typed into its number field, OK
# clicked: the point and its number show where the click was, the parcel
# base changed.
ppt_point_add() {
  local before at n size
  before=$(ppt_base_sums)
  at=($(pt_at 690 420))
  key alt+u n d
  activate_frame
  click_at "${at[@]}"
  take_window "Dodawanie punktu" "from a click inside 154/2"
  check_window_shows "$win" ppt-point-add "the window \"Dodawanie punktu\""
  ppt_tab_walk "Dodawanie punktu" ppt-point-add
  # Back to the number field, where the focus was.
  key shift+Tab
  type_text 0012-900
  shot ppt-point-add-typed
  # Enter in a field goes on to the next one: OK, at the bottom left,
  # clicked.
  size=($(pe_window_size "Dodawanie punktu"))
  timeout 5 xdotool mousemove --window "$win" 57 $((size[1] - 21)) click 1
  ppt_closed "Dodawanie punktu" "OK"
  key alt+u n d
  pe_settled ppt-point-added
  n=$(differ ppt-zoomed ppt-point-added $(ppt_label_at "${at[@]}"))
  [ "$n" -ge 40 ] || fail "the added point 0012-900 shows no number beside its place ($n pixels)"
  n=$(differ ppt-zoomed ppt-point-added $(around "${at[@]}" 3))
  [ "$n" -ge 3 ] || fail "the added point 0012-900 does not show at its place ($n pixels)"
  [ "$(ppt_base_sums)" != "$before" ] || fail "adding 0012-900 left the parcel base as it was"
  [ -z "$(pe_mine P)" ] || fail "adding 0012-900 left point names locked: $(pe_locked)"
}

# "Modyfikacja &współrzędnych wskazanego punktu" (Alt+U, N, W): a click on
# 0012-174, a second at u 661.35, v 336 (10 m south, 20 m east): the
# point and its number leave their place and show at the new one, the
# parcel base changed, the point's name not locked any more.
ppt_point_move() {
  local before old new n
  before=$(ppt_base_sums)
  ppt_redrawn ppt-before-move
  old=($(pt_place 174))
  new=($(pt_at 661.35 336))
  key alt+u n w
  activate_frame
  click_at $((old[0] + 1)) $((old[1] + 1))
  sleep 0.3
  pe_no_other_window "the first click of the move on 0012-174"
  pe_mine P | grep -x -q 0012-174 || fail "the first click of the move did not lock 0012-174: $(pe_locked)"
  mouse_to $((new[0] - 20)) "${new[1]}"
  click_at "${new[@]}"
  pe_no_other_window "the second click of the move of 0012-174"
  key alt+u n w
  ppt_redrawn ppt-point-moved
  n=$(differ ppt-before-move ppt-point-moved $(ppt_label_at "${old[@]}"))
  [ "$n" -ge 40 ] || fail "the number of the moved point 0012-174 stays at its old place ($n pixels changed)"
  n=$(differ ppt-before-move ppt-point-moved $(ppt_label_at "${new[@]}"))
  [ "$n" -ge 40 ] || fail "the number of the moved point 0012-174 does not show at its new place ($n pixels)"
  [ "$(ppt_base_sums)" != "$before" ] || fail "moving 0012-174 left the parcel base as it was"
  [ -z "$(pe_mine P)" ] || fail "the move left point names locked: $(pe_locked)"
}

# --- 5. A parcel number moved with a leader -----------------------------------------

# "Prze&suń numer działki, dodaj odnośnik, zmień sposób justyfikacji"
# (Alt+D, L, S), a click on the number of 154/2: the parcel is locked for
# the write; a right click opens "Modyfikacja justyfikacji i odnośnika",
# Alt+O ticks "&Odnośnik", Enter (OK); a click at u 676, v 440 places the
# number there with a leader back to the parcel's inner point. The number
# leaves its old place, shows at the new one, the leader's middle shows,
# the parcel base changed and the lock is given back.
ppt_lot_number_move() {
  local before old new mid n
  before=$(ppt_base_sums)
  ppt_redrawn ppt-before-lot-move
  old=($(pt_place 154/2))
  new=($(pt_at 676 440))
  key alt+d l s
  activate_frame
  click_at "${old[@]}"
  pe_no_other_window "a click on the number of 154/2"
  pt_holds 0012-154/2 || fail "the number of 154/2 taken did not lock the parcel: $(pe_locked)"
  mouse_to "${new[@]}"
  timeout 5 xdotool click 3
  take_window "Modyfikacja justyfikacji i odnośnika" "on a right click while the number of 154/2 is held"
  check_window_shows "$win" ppt-lot-leader "the window \"Modyfikacja justyfikacji i odnośnika\""
  ppt_tab_walk "Modyfikacja justyfikacji i odnośnika" ppt-lot-leader
  key shift+Tab
  key alt+o
  shot ppt-lot-leader-ticked
  key Return
  ppt_closed "Modyfikacja justyfikacji i odnośnika" "Enter (OK)"
  mouse_to $((new[0] - 10)) "${new[1]}"
  click_at "${new[@]}"
  pe_no_other_window "placing the number of 154/2"
  key alt+d l s
  ppt_redrawn ppt-lot-moved
  n=$(differ ppt-before-lot-move ppt-lot-moved $((old[0] - 30)) $((old[1] - 8)) 60 14)
  [ "$n" -ge 40 ] || fail "the number of 154/2 stays at its old place ($n pixels changed)"
  n=$(differ ppt-before-lot-move ppt-lot-moved $((new[0] - 30)) $((new[1] - 10)) 60 20)
  [ "$n" -ge 40 ] || fail "the number of 154/2 does not show at its new place ($n pixels)"
  mid=($(((old[0] + new[0]) / 2)) $(((old[1] + new[1]) / 2)))
  n=$(differ ppt-before-lot-move ppt-lot-moved $(around "${mid[@]}" 6))
  [ "$n" -ge 3 ] || fail "no leader from the moved number of 154/2 to its inner point ($n pixels at its middle)"
  [ "$(ppt_base_sums)" != "$before" ] || fail "moving the number of 154/2 left the parcel base as it was"
  pt_holds 0012-154/2 && fail "the parcel 0012-154/2 stays locked after its number was placed: $(pe_locked)"
  return 0
}

# --- 6. Automatic placement of point numbers in a rectangle --------------------------

# "Modyfikacja współrzędnych numeru punktu": the boxes and the placement
# button (client coordinates).
ppt_modall=(18 42) ppt_select=(18 66) ppt_auto=(210 144)

# "Pr&zesuń numer punktu, ..." (Alt+U, N, Z), a right click on the map
# with no number held: "Modyfikacja współrzędnych numeru punktu" shows;
# "Modyfikować także współrzędne punktów już przesuniętych" and "Wybór
# punktów przez obszar" ticked by clicks, "Rozmieszczenie automatyczne"
# clicked: the window closes, two clicks draw a rectangle round 0012-177
# and 0012-180; their numbers are placed anew (the map changes
# there), the number of 0012-178 outside stays; "Zapis na dysk", ticked
# as the tool starts for a user who may write, has the parcel base changed,
# and no point name stays locked.
# The automatic placement has written the parcel base (its sums before
# were $1) and its progress window is gone.
ppt_placement_ended() {
  [ "$(ppt_base_sums)" != "$1" ] && no_window "Rozmieszczanie numerów punktów"
}
ppt_placement() {
  local before a b n outside
  before=$(ppt_base_sums)
  ppt_redrawn ppt-before-placement
  key alt+u n z
  activate_frame
  a=($(pt_at 724 300))
  b=($(pt_at 690 326))
  mouse_to "${a[@]}"
  timeout 5 xdotool click 3
  take_window "Modyfikacja współrzędnych numeru punktu" "on a right click with the point-number tool"
  check_window_shows "$win" ppt-placement "the window \"Modyfikacja współrzędnych numeru punktu\""
  ppt_tab_walk "Modyfikacja współrzędnych numeru punktu" ppt-placement
  timeout 5 xdotool mousemove --window "$win" "${ppt_modall[@]}" click 1
  sleep 0.3
  timeout 5 xdotool mousemove --window "$win" "${ppt_select[@]}" click 1
  sleep 0.3
  shot ppt-placement-ticked
  timeout 5 xdotool mousemove --window "$win" "${ppt_auto[@]}" click 1
  ppt_closed "Modyfikacja współrzędnych numeru punktu" "\"Rozmieszczenie automatyczne\""
  click_at "${a[@]}"
  mouse_to "${b[@]}"
  click_at "${b[@]}"
  # The placement shows its progress while it runs (on a busy machine past
  # the half second pe_no_other_window waits): it has ended once the base
  # has changed and the progress is gone. Nothing else may stay.
  wait_for 300 ppt_placement_ended "$before" || fail "the automatic placement does not end"
  pe_no_other_window "the rectangle of the placement"
  key alt+u n z
  ppt_redrawn ppt-placed
  n=$(differ ppt-before-placement ppt-placed "${a[0]}" "${a[1]}" $((b[0] - a[0])) $((b[1] - a[1])))
  [ "$n" -ge 40 ] || fail "the automatic placement changed nothing inside the rectangle ($n pixels)"
  outside=($(pt_at 696.74 480))
  n=$(differ ppt-before-placement ppt-placed $(ppt_label_at "${outside[@]}"))
  [ "$n" -le 5 ] || fail "the automatic placement moved the number of 0012-178 outside the rectangle ($n pixels)"
  [ "$(ppt_base_sums)" != "$before" ] || fail "the automatic placement with \"Zapis na dysk\" ticked left the parcel base as it was"
  [ -z "$(pe_mine P)" ] || fail "the automatic placement left point names locked: $(pe_locked)"
}

# --- 7. A point number moved ----------------------------------------------------------

# "Pr&zesuń numer punktu, ..." (Alt+U, N, Z), a click on the number of
# 0012-9003 (right of its point), a second 100 pixels west and 40 south:
# the number leaves its place and shows at the new one; "Zapis na dysk"
# ticked: the parcel base changed, and the point's name is not locked any
# more.
ppt_point_number_move() {
  local before p old new n
  before=$(ppt_base_sums)
  ppt_redrawn ppt-before-number-move
  p=($(pt_place 9003))
  old=($((p[0] + 22)) "${p[1]}")
  new=($((old[0] - 100)) $((old[1] + 40)))
  key alt+u n z
  activate_frame
  click_at "${old[@]}"
  pe_no_other_window "a click on the number of 0012-9003"
  mouse_to $((new[0] + 10)) "${new[1]}"
  click_at "${new[@]}"
  pe_no_other_window "placing the number of 0012-9003"
  key alt+u n z
  ppt_redrawn ppt-number-moved
  n=$(differ ppt-before-number-move ppt-number-moved $((old[0] - 20)) $((old[1] - 7)) 44 14)
  [ "$n" -ge 40 ] || fail "the number of 0012-9003 stays at its old place ($n pixels changed)"
  n=$(differ ppt-before-number-move ppt-number-moved $((new[0] - 30)) $((new[1] - 15)) 60 30)
  [ "$n" -ge 40 ] || fail "the number of 0012-9003 does not show at its new place ($n pixels)"
  [ "$(ppt_base_sums)" != "$before" ] || fail "moving the number of 0012-9003 left the parcel base as it was"
  [ -z "$(pe_mine P)" ] || fail "moving a point number left point names locked: $(pe_locked)"
}

# --- 8. Object information with its survey document -----------------------------------

# "Informacja" (Alt+W, E, I) on the west wall of the building on 155/1
# (u 710, v 254): the element's window "Informacja" shows its survey
# document; Alt+U ("&Uaktywnij operat") makes the document active with no
# other window shown, and the window stays; Enter (OK) closes it; the
# panel of the active document, which showed none, shows it now; the map
# as before.
ppt_object_info() {
  local n
  ppt_redrawn ppt-before-object-info
  activate_frame
  information_at $(pt_at 710 254)
  check_window_shows "$info_window" ppt-object-info "the window \"Informacja\" of the building"
  key alt+u
  sleep 0.5
  visible Informacja >/dev/null || fail "\"Uaktywnij operat\" closed \"Informacja\""
  pt_other_window "$info_window" >/dev/null && fail "\"Uaktywnij operat\" showed another window"
  shot ppt-object-info-activated
  key Return
  ppt_closed Informacja "Enter (OK)"
  key Escape
  ppt_redrawn ppt-object-info-done
  n=$(differ ppt-before-object-info ppt-object-info-done "${ppt_panel[@]}")
  [ "$n" -ge 30 ] || fail "\"Uaktywnij operat\" left the panel of the active document as it was ($n pixels changed)"
  # The map below the panel's row.
  n=$(differ ppt-before-object-info ppt-object-info-done "${pt_view[0]}" $((ppt_panel_top + 30)) "${pt_view[2]}" \
    $((pt_view[1] + pt_view[3] - ppt_panel_top - 30)))
  [ "$n" -le 5 ] || fail "the object information left the map changed ($n pixels)"
}

check_point_parcel_tools() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the point and parcel tools are left out"; return 0; }
  # Justification changes allowed, so that a number may have a leader.
  open_fresh_set pointparceltools $'[Dzia\xb3ki]\r\nZezwolenie na zmian\xea justyfikacji=1\r\n'
  map_origin
  ppt_start
  ppt_point_info
  ppt_lot_info
  ppt_point_params
  ppt_point_add
  ppt_point_move
  ppt_lot_number_move
  ppt_placement
  ppt_point_number_move
  ppt_object_info
  # The screenshots kept for a look when asked.
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/ppt-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the point and parcel tools"
}
extra_checks+=(check_point_parcel_tools)
