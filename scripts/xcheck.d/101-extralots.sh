# The choice of parcels from an extra base and the small-angle check, on a
# fresh example set given an extra parcel base of its own: a copy of its
# parcel base in "dodatkowe", named "Baza dodatkowa" in the set's section
# ("Dodatkowe dzialki1"). The common example set has no extra base: its
# group node would show in the layer panel of every other check.
#
# 1. "W&ybór działek z dodatkowych baz" (Alt+D, Y) opens "Wybierz dodatkową
#    bazę" listing the extra base; Escape closes it and the map stays as it
#    was. Again: Down chooses the base and Enter (OK) opens its selection
#    window "Podaj numery punktów lub działek"; "Wy&bierz wszystko" (Alt+B)
#    changes its counts, OK (the mouse) closes it and the map is redrawn
#    with the extra base's connections (in a colour of their own, set in
#    the profile, seen where the layers' lines do not cover them). Chosen
#    once more, the extra base's selection window opens with the chosen
#    counts and the list of choices it was closed with.
# 2. "&Analiza małych kątów" (Alt+D, A): the parcel choice with "Wy&bierz
#    wszystko" (Alt+B) and its OK, "Wykrywanie działek posiadających małe
#    kąty" given the angle 120 (every corner of the rectangular fields is
#    sharper) and Enter, the report "Plik z raportem" and the list file
#    "Plik wejściowy" named: the question "Wykryto błędy. Wyświetlić plik z
#    raportem ?" shows; Enter ("Tak") opens the report in the text window,
#    Escape closes it. The report holds a line per sharp corner (the number
#    in 20 characters, the corner's two coordinates in 18 each), the list
#    file a "d NUMBER" line for each, in the same order, and every active
#    parcel of the base is named.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

xl_base_choice="Wybierz dodatkową bazę"
xl_selection="Podaj numery punktów lub działek"
xl_angles="Wykrywanie działek posiadających małe kąty"
# The selection window's OK (its client area; 90 x 27 at 240, 420).
xl_sel_ok=(285 433)

# The set in folder $1 given a copy of its parcel base as an extra base.
xl_add_extra_base() {
  cp -R "$1/dzialki" "$1/dodatkowe" || fail "the set's parcel base cannot be copied"
  sed -i '/^\[Przyklad\]/a Dodatkowe dzialki1=dodatkowe\\,,Baza dodatkowa,,\r' "$1/baza.ini"
  grep -q "^Dodatkowe dzialki1=" "$1/baza.ini" || fail "no extra base written into baza.ini"
}

# --- 1. The extra base's parcels -------------------------------------------------------------

xl_extra_selection() {
  local n
  settled xl-before
  n=$(colour_count xl-before 0 60 1000 600 '#FF00FF')
  [ "$n" -eq 0 ] || fail "the map shows the extra bases' colour before anything was chosen ($n pixels)"
  parcel_menu y
  take_window "$xl_base_choice" "from \"W&ybór działek z dodatkowych baz\""
  check_window_shows "$win" xl-choice "the window \"$xl_base_choice\""
  key Escape
  window_gone "$xl_base_choice" "Escape"
  no_window "$xl_selection" || fail "Escape in \"$xl_base_choice\" opened the selection window"
  settled xl-escaped
  n=$(differ xl-before xl-escaped 0 60 1000 600)
  [ "$n" -eq 0 ] || fail "Escape in \"$xl_base_choice\" changed the map ($n pixels)"

  parcel_menu y
  take_window "$xl_base_choice" "from \"W&ybór działek z dodatkowych baz\" again"
  key Down Return
  window_gone "$xl_base_choice" "Enter with the extra base chosen"
  take_window "$xl_selection" "after OK in \"$xl_base_choice\""
  check_window_shows "$win" xl-sel-empty "the extra base's selection window"
  key alt+b
  sleep 0.5
  shot xl-sel-all
  n=$(window_differ xl-sel-empty xl-sel-all 0 0 340 130)
  [ "$n" -ge 20 ] || fail "\"Wy&bierz wszystko\" (Alt+B) did not change the counts of the extra base ($n pixels)"
  timeout 5 xdotool mousemove "$((wx + xl_sel_ok[0]))" "$((wy + xl_sel_ok[1]))" click 1
  window_gone "$xl_selection" "OK"
  no_window Błąd || fail "the choice from the extra base ended with \"Błąd\""
  settled xl-chosen
  n=$(colour_count xl-chosen 0 60 1000 600 '#FF00FF')
  [ "$n" -ge 1 ] || fail "the map was not redrawn with the extra base's parcels (no pixel of their colour)"

  # The extra base's group keeps what was chosen: its selection window
  # opens with the counts it was closed with.
  parcel_menu y
  take_window "$xl_base_choice" "from \"W&ybór działek z dodatkowych baz\" after the choice"
  key Down Return
  window_gone "$xl_base_choice" "Enter with the extra base chosen again"
  take_window "$xl_selection" "after OK in \"$xl_base_choice\" again"
  check_window_shows "$win" xl-sel-again "the extra base's selection window again"
  # The row "Ogólnie zaznaczono" (the last choice's row starts again at 0)
  # and the list of choices made.
  n=$(window_differ xl-sel-all xl-sel-again 0 80 340 18)
  [ "$n" -eq 0 ] || fail "the extra base's selection window opened again with other counts ($n pixels)"
  n=$(window_differ xl-sel-empty xl-sel-again 0 80 340 18)
  [ "$n" -ge 20 ] || fail "the extra base's selection window opened again without the chosen parcels ($n pixels)"
  n=$(window_differ xl-sel-all xl-sel-again 0 140 340 24)
  [ "$n" -eq 0 ] || fail "the extra base's selection window opened again with another list of choices ($n pixels)"
  timeout 5 xdotool mousemove "$((wx + xl_sel_ok[0]))" "$((wy + xl_sel_ok[1]))" click 1
  window_gone "$xl_selection" "OK"
}

# --- 2. The small-angle check ----------------------------------------------------------------

xl_small_angles() {
  local report="$work/xl/Katy.rap" list="$work/xl/Dzialki.txt" lots named
  mkdir -p "$work/xl"
  parcel_menu a
  take_window "$xl_selection" "from \"&Analiza małych kątów\""
  key alt+b
  sleep 0.5
  timeout 5 xdotool mousemove "$((wx + xl_sel_ok[0]))" "$((wy + xl_sel_ok[1]))" click 1
  window_gone "$xl_selection" "OK of the parcel choice"
  take_window "$xl_angles" "after the parcel choice"
  key ctrl+a
  type_text 120
  key Return
  take_window "Plik z raportem" "after OK in \"$xl_angles\""
  key ctrl+a
  type_text "$report"
  key Return
  take_window "Plik wejściowy" "after the report file"
  key ctrl+a
  type_text "$list"
  local before
  before=$(plain_windows)
  key Return
  wait_for 300 find_plain_box "$before" || fail "the small-angle check asked no question about its report"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the question cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" xl-question "the question \"Wykryto błędy. Wyświetlić plik z raportem ?\""
  [ -s "$report" ] && [ -s "$list" ] || fail "the small-angle check wrote no report or list file"
  key Return
  take_window "Katy.rap" "after \"Tak\" to the report's question"
  check_window_shows "$win" xl-report "the report in the text window"
  key Escape
  window_gone "Katy.rap" "Escape in the text window"
  no_window Błąd || fail "the small-angle check ended with \"Błąd\""
  # A line per sharp corner: the number right-aligned in 20 characters, the
  # coordinates in 18 each; the list names the same parcels in the same
  # order, and each active parcel of the base has a corner in it.
  tr -d '\r' <"$report" | awk 'length($0) != 56 || NF != 3 || $2 !~ /^[0-9]+\.[0-9]+$/ || $3 !~ /^[0-9]+\.[0-9]+$/ { exit 1 }' ||
    fail "the report has a line of another form: $(head -n3 "$report")"
  diff <(tr -d '\r' <"$report" | awk '{ print $1 }') <(tr -d '\r' <"$list" | sed -n 's/^d //p') >/dev/null ||
    fail "the list file does not name the report's parcels in order: $(head -n3 "$list")"
  lots=$(sed -n 's/.*dzialki: \([0-9]*\) active and.*/\1/p' "$scratch/mkexamples-extralots.log")
  named=$(tr -d '\r' <"$list" | sort -u | wc -l)
  [ -n "$lots" ] && [ "$named" -eq "$lots" ] || fail "the list file names $named parcels, the base has $lots active ones"
}

check_extra_lots() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the extra base is left out"; return 0; }
  # The extra bases' connections in a colour the map has nowhere else.
  open_fresh_set extralots $'[Dzia\xb3ki]\r\nKolor po\xb3\xb9cze\xf1 dla dzia\xb3ek z dodatkowych baz=FF00FF\r\n' xl_add_extra_base
  map_origin
  xl_extra_selection
  xl_small_angles
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/xl-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the extra base and the small-angle check"
}
extra_checks+=(check_extra_lots)
