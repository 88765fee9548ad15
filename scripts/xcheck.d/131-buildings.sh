# The closed outlines of the line layers on a fresh example set, by the
# keys and the mouse, a screenshot region checked after each step.
# 1. "&Obliczanie powierzchni budynków" (Alt+W, O): in its tree "BUDYNKI /
#    Mieszkalne" taken by the line sublayer's flat ">" and "NUMERY /
#    Budynki" by the text sublayer's, their panels show them; Enter writes
#    "Pow.txt" in the set's folder, an area for every label of a dwelling,
#    and "Bledy.txt", a line for every outbuilding's label (their outlines
#    are in the sublayer not chosen). "Wykryto błędy. Wyświetlić plik z
#    raportem ?" is asked; "Tak" (Alt+T) shows the error file in the text
#    window, Escape closes it.
# 2. "&Budowa obiektów" of "&Obiekty" (Alt+O, B) with the same choices,
#    taken by the flat buttons' keys (Alt+L, Alt+T),
#    writes "Obj.txt": "catalogue\layer" first, per label its text, its
#    outline's element numbers and "-1", and "-2" last; the same question,
#    answered "Nie" (Alt+N), shows nothing.
# 3. "P&rzeniesienie z warstw" of "&Działki" (Alt+D, R) opens "Przeniesienie
#    warstw do postaci działek": the parcel numbers (NUMERY / Nr działek),
#    the point numbers (NUMERY / Nr punktów) and the boundaries (DZIALKI /
#    Działki) taken by the window's buttons (Alt+D, Alt+U, Alt+O) show in
#    their panels; Enter asks for the report ("Podaj nazwę pliku raportem o
#    błędach", "WarBledy.rap" in the set's folder). The drawing's numbers
#    are centred, which the settings do not allow: every parcel number not
#    in the base is reported, "Przeniesienie nie może zostać przeprowadzone"
#    asks about the report, "Tak" shows it, and the parcels base is as it
#    was.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

bu_set=buildings
# The chosen sublayers' panels and flat ">" buttons (client x y w h, the
# buttons' middles) of the building window.
bu_line_panel=(284 26 271 21)
bu_text_panel=(284 74 271 21)
bu_line_button=(572 36)
bu_text_button=(572 84)
# The layers-to-parcels window's panels of the parcel numbers, point
# numbers and boundaries (client x y w h).
bu_lots_panels=("284 35 328 21" "284 89 328 21" "284 143 328 21")

# A message box (it has no caption of its own) is the active window; its
# id in $plain_box. (Quicker than find_plain_box, which looks at each of the
# twenty windows without a caption that the program makes as it runs.)
bu_plain_active() {
  plain_box=$(timeout 5 xdotool getactivewindow 2>/dev/null) && [ "$plain_box" != "$frame" ] &&
    plain_windows | has -x "$plain_box"
}
# The box $1 over the map (screenshot $2 of the map without it) shows on
# the screenshot $3: most of its area differs from the map there.
bu_box_shows() {
  local info bx by bw bh n
  info=$(timeout 5 xwininfo -id "$1") || fail "the box $3 cannot be measured"
  bx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  by=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  bw=$(sed -n 's/^ *Width: *//p' <<<"$info")
  bh=$(sed -n 's/^ *Height: *//p' <<<"$info")
  check_window_shows "$1" "$3" "the question \"Wykryto błędy. Wyświetlić plik z raportem ?\""
  n=$(region_differ "$2" "$3" "${bw}x${bh}+${bx}+${by}")
  [ "$n" -ge $((bw * bh / 3)) ] || fail "the question $3 does not show over the map ($n pixels of $((bw * bh)) changed)"
}
# Whether the window $1 has gone from the screen within a second.
bu_gone() { wait_for 10 sh -c "! xwininfo -id '$1' 2>/dev/null | grep -q IsViewable"; }

# The building window captioned $1 opened by the keys after $2 (Alt+$2, $3),
# both sublayers chosen (screenshots $4-*) by the flat buttons' mouse
# clicks, or with $5 "keys" by their labels' keys Alt+L and Alt+T, Enter:
# the files written, the question of the errors found asked; its box in
# $plain_box.
bu_building_window() {
  local caption=$1 menu=$2 letter=$3 name=$4 by=${5:-mouse} n
  activate_frame
  key "alt+$menu" "$letter"
  take_window "$caption" "from Alt+$menu, $letter"
  check_window_shows "$win" "$name-window" "the window \"$caption\""
  # The tree has the focus, "*" opens the whole catalogue (the tree keeps
  # what an earlier window opened): BUDYNKI's first sublayer, then
  # NUMERY's third.
  key Home asterisk Down Down
  if [ "$by" = keys ]; then key alt+l; else timeout 5 xdotool mousemove --window "$win" "${bu_line_button[@]}" click 1; fi
  sleep 0.4
  key Down Down Down Down Down Down Down Down
  if [ "$by" = keys ]; then key alt+t; else timeout 5 xdotool mousemove --window "$win" "${bu_text_button[@]}" click 1; fi
  sleep 0.4
  timeout 5 xdotool mousemove --window "$win" 10 10
  shot "$name-chosen"
  n=$(window_differ "$name-window" "$name-chosen" "${bu_line_panel[@]}")
  [ "$n" -ge 60 ] || fail "the line sublayer chosen does not show in \"$caption\" ($n pixels)"
  n=$(window_differ "$name-window" "$name-chosen" "${bu_text_panel[@]}")
  [ "$n" -ge 60 ] || fail "the text sublayer chosen does not show in \"$caption\" ($n pixels)"
  key Return
  window_gone "$caption" "Enter"
  wait_for 300 bu_plain_active || fail "\"$caption\" asked nothing about its errors"
  sleep 0.3
  bu_box_shows "$plain_box" bu-before "$name-question"
}

# The error file of the building windows: a line for every outbuilding's
# label ("g1" ...), none for a dwelling's ("mj1" ...).
bu_check_errors() {
  local errors="$work/Bledy.txt" n
  [ -s "$errors" ] || fail "$1 wrote no error file"
  n=$(tr -d '\r' <"$errors" | grep -c '^ *g[0-9]* X: *[0-9.]* Y: *[0-9.]*  ' || true)
  [ "$n" -ge 1 ] && [ "$n" -eq "$(wc -l <"$errors")" ] ||
    fail "the error file of $1 has $n lines of outbuildings' labels of $(wc -l <"$errors"): $(head -n3 "$errors")"
}

# The files of the set's parcels base.
bu_base_files=(Dzialki.dat Dzialki.idx Polaczen.dat PunktDz.dat Punkty.dat Punkty.idx)

# Pixels not white on the screenshot $1 in the client region x $2, y $3, $4
# wide and $5 high of the window taken last.
bu_ink() {
  local region="${4}x${5}+$((wx + $2))+$((wy + $3))"
  [ -n "$pixels" ] && timeout 20 "$pixels" count "$scratch/$1.png" "$region" '!FFFFFF' 2>/dev/null && return 0
  timeout 20 convert "$scratch/$1.png[$region]" +repage -alpha off \
    -fill black +opaque white -format '%[fx:int((1-mean)*w*h+0.5)]' info: 2>/dev/null || echo 0
}

check_buildings() {
  local n report lots place px py pw ph _
  open_fresh_set "$bu_set"
  report="$work/WarBledy.rap"
  map_origin
  mouse_to 1000 20
  settled bu-before

  # 1. The building areas.
  bu_building_window "Obliczanie powierzchni budynków" w o bu-areas
  [ -s "$work/Pow.txt" ] || fail "the building areas wrote no \"Pow.txt\""
  n=$(tr -d '\r' <"$work/Pow.txt" | grep -c '^ *mj[0-9]* *[0-9]*\.[0-9][0-9]$' || true)
  [ "$n" -ge 10 ] && [ "$n" -eq "$(wc -l <"$work/Pow.txt")" ] ||
    fail "\"Pow.txt\" has $n area lines of dwellings of $(wc -l <"$work/Pow.txt"): $(head -n3 "$work/Pow.txt")"
  bu_check_errors "the building areas"
  key alt+t
  take_window Bledy.txt "after \"Tak\" to the question of the building areas"
  check_window_shows "$win" bu-areas-errors "the error file in the text window"
  n=$(bu_ink bu-areas-errors 8 44 400 200)
  [ "$n" -ge 1000 ] || fail "the text window shows no error file ($n pixels of text)"
  key Escape
  window_gone Bledy.txt "Escape in the text window"
  bu_gone "$plain_box" || fail "the question stays after the error file"

  # 2. The building outlines.
  rm -f "$work/Bledy.txt"
  bu_building_window "Budowa obiektów" o b bu-outlines keys
  key alt+n
  bu_gone "$plain_box" || fail "\"Nie\" left the question open"
  sleep 0.5
  no_window Bledy.txt || fail "\"Nie\" showed the error file"
  [ -s "$work/Obj.txt" ] || fail "the building outlines wrote no \"Obj.txt\""
  bu_check_errors "the building outlines"
  # Its labels are those of the areas, in their order.
  tr -d '\r' <"$work/Obj.txt" | awk 'NR == 1 { if ($0 != "Ewidencja\\BUDYNKI") exit 1; next }
    { last = $0 }
    $0 == "-2" { if (inside) exit 1; ended = 1; next }
    ended { exit 1 }
    !inside { if ($0 !~ /^mj[0-9]+$/) exit 1; print; inside = 1; n = 0; next }
    $0 == "-1" { if (n < 3) exit 1; inside = 0; next }
    $0 !~ /^[1-9][0-9]*$/ { exit 1 }
    { n++ }
    END { if (last != "-2") exit 1 }' >"$scratch/bu-outline-labels" ||
    fail "\"Obj.txt\" is not a list of outlines of dwellings: $(head -n6 "$work/Obj.txt" | tr '\r\n' '  ')"
  diff <(tr -d '\r' <"$work/Pow.txt" | awk '{ print $1 }') "$scratch/bu-outline-labels" >/dev/null ||
    fail "\"Obj.txt\" does not list the labels of \"Pow.txt\" in order"

  # 3. The parcels from the layers.
  mkdir -p "$scratch/bu-base"
  for n in "${bu_base_files[@]}"; do cp "$work/dzialki/$n" "$scratch/bu-base/" || fail "the set has no dzialki/$n"; done
  parcel_menu r
  take_window "Przeniesienie warstw do postaci działek" "from Alt+D, R"
  check_window_shows "$win" bu-lots-window "the window \"Przeniesienie warstw do postaci działek\""
  # The tree as in the building windows: DZIALKI's first sublayer, then
  # NUMERY's first and second, each taken by its button.
  key Home asterisk Down Down Down Down Down alt+o
  key Down Down Down alt+d
  key Down alt+u
  shot bu-lots-chosen
  for place in "${bu_lots_panels[@]}"; do
    read -r px py pw ph <<<"$place"
    n=$(window_differ bu-lots-window bu-lots-chosen "$px" "$py" "$pw" "$ph")
    [ "$n" -ge 60 ] || fail "a sublayer chosen does not show in \"Przeniesienie warstw do postaci działek\" ($n pixels)"
  done
  key Return
  window_gone "Przeniesienie warstw do postaci działek" "Enter"
  take_window "Podaj nazwę pliku raportem o błędach" "after Enter in \"Przeniesienie warstw do postaci działek\""
  # The default name, in the set's folder; the survey document (asked
  # while none is active) closed with none.
  key Return
  wait_past_operaty 300 visible "Przeniesienie nie może zostać przeprowadzone" || true
  take_window "Przeniesienie nie może zostać przeprowadzone" "after the report's name"
  bu_box_shows "$win" bu-before bu-lots-question
  no_window "Podaj nazwę pliku raportem o błędach" || fail "Enter left the report's dialog open"
  [ -s "$report" ] || fail "the layers-to-parcels extraction wrote no report \"WarBledy.rap\": $(ls "$work")"
  key alt+t
  take_window WarBledy.rap "after \"Tak\" to the extraction's question"
  check_window_shows "$win" bu-lots-report "the report in the text window"
  n=$(bu_ink bu-lots-report 8 44 400 200)
  [ "$n" -ge 1000 ] || fail "the text window shows no report ($n pixels of text)"
  key Escape
  window_gone WarBledy.rap "Escape in the text window"
  no_window "Przeniesienie nie może zostać przeprowadzone" || fail "the question stays after the report"
  no_window Błąd || fail "the extraction ended with \"Błąd\""
  # A line per parcel number: the text in 15 characters, its place and the
  # message.
  n=$(iconv -f CP1250 -t UTF-8 "$report" | tr -d '\r' |
    grep -c '^ *[0-9/]* X: *[0-9]*\.[0-9][0-9] Y: *[0-9]*\.[0-9][0-9]  Niedozwolona justyfikacja lub odnośnik$' || true)
  lots=$(sed -n 's/.*dzialki: \([0-9]*\) active and.*/\1/p' "$scratch/mkexamples-$bu_set.log")
  [ -n "$lots" ] && [ "$n" -eq "$lots" ] ||
    fail "the report names $n centred parcel numbers, the drawing has $lots: $(iconv -f CP1250 -t UTF-8 "$report" | head -n3)"
  # Nothing stored: the files are as they were but for the change count
  # in their headers, which the write transaction counts on.
  for n in "${bu_base_files[@]}"; do
    cmp -s -i 16 "$scratch/bu-base/$n" "$work/dzialki/$n" || fail "the extraction, which found errors, changed dzialki/$n"
  done
  close_set_unchanged "the building areas and the parcels from the layers"
}
extra_checks+=(check_buildings)
