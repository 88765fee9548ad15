# The precinct renumbering and the point maintenance commands on a fresh
# example set, by keyboard and mouse.
#
# 1. "Zmiana &numerów" of "&Działki" (Alt+D, N) opens "Zmiana numerów
#    działek i punktów": it shows, Tab walks the two precincts, "działek",
#    "punktów", OK, "Anuluj", "Pomoc" and back; Enter with the precincts
#    empty shows "Nie podano jednego z numerów obrębów" and the window
#    stays; Enter closes the message, Escape the window.
# 2. "&Usuwanie punktów izolowanych" of "P&unkty" (Alt+U, U) opens
#    "Usuwanie punktów izolowanych": it shows, Tab walks the choice, the two
#    numbers, "Nie usuwaj punktów osnowy", OK, "Anuluj", "Pomoc" and back
#    (the feature lists are disabled); "&cech" (Alt+C) enables the feature
#    lists and disables the numbers; Escape closes it and nothing is
#    deleted.
# 3. "&Lista punktów bliskoleżących" (Alt+U, L) opens "Lista punktów
#    bliskoleżących": it shows, Tab walks the file name, its "...", the
#    distance, "Wypisz odległość między punktami", the buttons and back;
#    the file typed (Alt+N), the distance 30 (Alt+D), the distances ticked
#    (Alt+W) and Enter open the
#    selection window "Podaj numery punktów lub działek", where "Wy&bierz
#    wszystko" (Alt+B) and OK (the mouse) write the list and show it in the
#    text window (captioned with the file's name), which Escape closes. The
#    file: the header for 30.000 m, an empty line, the column titles, 39
#    "-", then a line for each point with near points (its number in 20
#    characters, each near point with its distance), some points of the
#    set among them; code page 1250, CR LF.
# 4. "Unifi&kacja punktów" (Alt+U, K) opens "Unifikacja punktów": it shows,
#    Tab walks the choice and the buttons and back (the list file is
#    disabled); "wg &listy" (Alt+L) enables the list file and its "...";
#    Escape closes it and nothing is merged.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

pm_renumber="Zmiana numerów działek i punktów"
pm_isolated="Usuwanie punktów izolowanych"
pm_near="Lista punktów bliskoleżących"
pm_union="Unifikacja punktów"
pm_selection="Podaj numery punktów lub działek"
# The selection window's OK (its client area; 90 x 27 at 240, 420).
pm_sel_ok=(285 433)
# Each window's controls (x y w h, client area) in their Tab order, and
# its default button.
pm_renumber_tab=("240 12 188 22" "240 42 188 22" "28 94 120 20" "240 94 120 20" "76 136 88 25" "176 136 88 25"
  "276 136 88 25" "240 12 188 22")
pm_renumber_ok="76 136 88 25"
pm_isolated_tab=("12 8 316 66" "72 104 180 22" "72 134 180 22" "20 266 300 20" "26 298 88 25" "126 298 88 25"
  "226 298 88 25" "12 8 316 66")
pm_isolated_ok="26 298 88 25"
pm_isolated_numbers="72 104 180 52"
pm_isolated_features="172 196 80 52"
pm_near_tab=("12 30 312 22" "340 29 28 24" "266 64 102 22" "12 98 356 20" "46 132 88 25" "146 132 88 25"
  "246 132 88 25" "12 30 312 22")
pm_near_ok="46 132 88 25"
pm_union_tab=("12 8 316 86" "26 158 88 25" "126 158 88 25" "226 158 88 25" "12 8 316 86")
pm_union_ok="26 158 88 25"
pm_union_file="12 104 328 44"

# The menu keys $1 from the frame open the window captioned $2 (activated,
# its corner in wx, wy); it must show (screenshot $3).
pm_open() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key $1
  take_window "$2" "from the menu ($1)"
  check_window_shows "$win" "$3" "the window \"$2\""
}

# Escape closes the window captioned $1.
pm_escape() {
  key Escape
  window_gone "$1" "Escape in \"$1\""
}

# --- 1. The renumbering window ---------------------------------------------------------------

pm_renumbering() {
  local before
  pm_open "alt+d n" "$pm_renumber" pm-renumber
  tab_walk pm-renumber-tab "$pm_renumber_ok" "${pm_renumber_tab[@]}"
  before=$(plain_windows)
  key Return
  wait_for 100 find_plain_box "$before" || fail "Enter with empty precincts showed no message"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the message cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" pm-renumber-empty "the message \"Nie podano jednego z numerów obrębów\""
  key Return
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "Enter left the message open"
  visible "$pm_renumber" >/dev/null || fail "the window \"$pm_renumber\" closed with empty precincts"
  take_window "$pm_renumber" "after the message"
  pm_escape "$pm_renumber"
  no_window Błąd || fail "the renumbering window ended with \"Błąd\""
}

# --- 2. The isolated-point window ---------------------------------------------------------------

pm_isolated_window() {
  local points="$work/dzialki/Punkty.dat" sum n
  sum=$(md5sum <"$points")
  pm_open "alt+u u" "$pm_isolated" pm-isolated
  tab_walk pm-isolated-tab "$pm_isolated_ok" "${pm_isolated_tab[@]}"
  shot pm-isolated-numbers
  key alt+c
  sleep 0.5
  shot pm-isolated-features
  n=$(window_differ pm-isolated-numbers pm-isolated-features $pm_isolated_features)
  [ "$n" -ge 50 ] || fail "\"cech\" did not enable the feature lists ($n pixels changed)"
  n=$(window_differ pm-isolated-numbers pm-isolated-features $pm_isolated_numbers)
  [ "$n" -ge 50 ] || fail "\"cech\" did not disable the number edits ($n pixels changed)"
  pm_escape "$pm_isolated"
  [ "$(md5sum <"$points")" = "$sum" ] || fail "Escape in \"$pm_isolated\" changed Punkty.dat"
}

# --- 3. The near-point list ------------------------------------------------------------------

pm_near_list() {
  local file="$work/blisko/Blisko.txt" lines header
  mkdir -p "$work/blisko"
  pm_open "alt+u l" "$pm_near" pm-near
  tab_walk pm-near-tab "$pm_near_ok" "${pm_near_tab[@]}"
  key alt+n
  key ctrl+a
  type_text "$file"
  key alt+d
  key ctrl+a
  type_text 30
  key alt+w
  shot pm-near-filled
  key Return
  window_gone "$pm_near" "Enter in \"$pm_near\""
  take_window "$pm_selection" "after OK in \"$pm_near\""
  key alt+b
  sleep 0.5
  timeout 5 xdotool mousemove "$((wx + pm_sel_ok[0]))" "$((wy + pm_sel_ok[1]))" click 1
  window_gone "$pm_selection" "OK in the point choice"
  take_window "Blisko.txt" "after the point choice"
  check_window_shows "$win" pm-near-list "the list in the text window"
  key Escape
  window_gone "Blisko.txt" "Escape in the text window"
  no_window Błąd || fail "the near-point list ended with \"Błąd\""
  [ -s "$file" ] || fail "the near-point list wrote no $file"
  lines=$(wc -l <"$file")
  [ "$(grep -c $'\r$' "$file")" -eq "$lines" ] || fail "the list's lines do not end with CR LF"
  header=$(iconv -f CP1250 -t UTF-8 "$file" | tr -d '\r' | sed -n 1,4p)
  [ "$header" = "Lista punktów o odległości względem siebie mniejszej niż: 30.000 m

Punkt               Punkty bliskoleżące
---------------------------------------" ] || fail "the list's header is not the one for 30.000 m: $header"
  [ "$lines" -gt 4 ] || fail "the list names no point within 30 m of another"
  # Every further line: a number in 20 characters, then near points, each
  # with its distance in brackets.
  n=$(tr -d '\r' <"$file" | tail -n +5 | grep -c -v -E '^.{20}([^ ]+ \([0-9.]+\) )+$' || true)
  [ "$n" -eq 0 ] || fail "$n lines of the list are not point lines: $(tail -n +5 "$file" | head -n3)"
}

# --- 4. The unification window -----------------------------------------------------------------

pm_unification_window() {
  local points="$work/dzialki/Punkty.dat" sum n
  sum=$(md5sum <"$points")
  pm_open "alt+u k" "$pm_union" pm-union
  tab_walk pm-union-tab "$pm_union_ok" "${pm_union_tab[@]}"
  shot pm-union-highest
  key alt+l
  sleep 0.5
  shot pm-union-list
  n=$(window_differ pm-union-highest pm-union-list $pm_union_file)
  [ "$n" -ge 50 ] || fail "\"wg listy\" did not enable the list file ($n pixels changed)"
  pm_escape "$pm_union"
  [ "$(md5sum <"$points")" = "$sum" ] || fail "Escape in \"$pm_union\" changed Punkty.dat"
}

check_pointmaint() {
  open_fresh_set pointmaint
  pm_renumbering
  pm_isolated_window
  pm_near_list
  pm_unification_window
  [ -z "${XCHECK_KEEP:-}" ] ||
    { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/pm-*.png "$work/blisko"/* "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the point maintenance"
}
extra_checks+=(check_pointmaint)
