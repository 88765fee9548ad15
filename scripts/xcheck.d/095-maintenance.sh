# The maintenance commands of "&Działki" on a fresh example set, by keyboard
# and mouse. The set's parcel base (dzialki/) is given the contour code
# table "Kody_U.ini" of its contour base before the program starts: the
# example set holds that table only beside its contour base, and the
# contour-code editor is offered only for a main base that has one.
#
# 1. "&Modyfikacja oznaczeń konturów" (Alt+D, M) opens "Modyfikacja
#    dopuszczalnych oznaczeń konturów klasyfikacyjnych": it shows the codes
#    of the file, Tab walks down the codes' column, the classes' column, the
#    replacement of "/" and the buttons and back to the first; the code
#    "Zz" typed and "&Dodaj" (Alt+D) add it to the list, the class "II"
#    typed and "Dod&aj" (Alt+A) to its classes, and Enter (OK) writes the
#    file: "Zz=,II" (the empty class a new code starts with, then "II"), in
#    code page 1250 with CR LF, the other codes kept.
# 2. "&Usuwanie archiwum" (Alt+D, U) with the parcels the map shows loaded
#    refuses ("Nie można usuwać archiwum kiedy są wybrane jakieś działki
#    lub punkty", Enter closes it) without its date window. With everything
#    thrown out of memory in the layer panel ("Wyrzuć z pamięci" on its
#    root), it opens the date window "Usuwanie działek i punktów
#    archiwalnych" with today's date: a date the calendar does not have
#    ("2023.02.30") and Enter show "Błędna postać daty", Enter closes it and
#    nothing changes. Again, Enter (now) asks the backup question; "&Nie"
#    (Alt+N) rebuilds the base without its archived parcels and points:
#    Dzialki.dat gets smaller, no message shows.
# 3. "&Kontrola danych" (Alt+D, K) opens "Kontrola danych": it shows, Tab
#    walks its three boxes, the report file, "&Wybierz...", the buttons and
#    back; "&Tworzenie raportu o problemach w bazie" (Alt+T) ticked, the
#    report file typed (Alt+R) and Enter run the check: the base is clean
#    ("Nie wykryto żadnych błędów", Enter closes it) or its report shows in
#    the text window (Escape closes it); the report file is written either
#    way.
# 4. "&Analiza małych kątów" (Alt+D, A): the parcel choice "Podaj numery
#    punktów lub działek" with "Wy&bierz wszystko" (Alt+B) and its OK (the
#    mouse) open "Wykrywanie działek posiadających małe kąty": it shows,
#    Tab walks the angle, OK, "Anuluj", "Pomoc" and back; the angle "0,1"
#    (a decimal comma) and Enter show "Nieprawidłowea wartość" and the
#    window stays; Enter closes the message, Escape ("Anuluj") the window,
#    and no report is asked for.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

mt_codes="Modyfikacja dopuszczalnych oznaczeń konturów klasyfikacyjnych"
mt_selection="Podaj numery punktów lub działek"
mt_angles="Wykrywanie działek posiadających małe kąty"
mt_control="Kontrola danych"
mt_archive="Usuwanie działek i punktów archiwalnych"
# The selection window's OK (its client area; 90 x 27 at 240, 420).
mt_sel_ok=(285 433)
# Each window's controls (x y w h, client area) in their Tab order, and
# the default button.
mt_codes_tab=("8 26 284 168" "8 200 284 21" "8 228 138 25" "154 228 138 25" "308 26 284 168" "308 200 284 21"
  "308 228 138 25" "454 228 138 25" "552 264 40 21" "318 302 88 25" "411 302 88 25" "504 302 88 25"
  "8 26 284 168")
mt_codes_ok="318 302 88 25"
mt_codes_list="8 26 284 168"
mt_codes_classes="308 26 284 168"
mt_angles_tab=("112 14 100 21" "56 56 88 25" "156 56 88 25" "256 56 88 25" "112 14 100 21")
mt_angles_ok="56 56 88 25"
mt_control_tab=("12 10 356 20" "12 34 356 20" "12 58 356 20" "12 110 262 21" "282 108 86 25" "92 150 88 25"
  "186 150 88 25" "280 150 88 25" "12 10 356 20")
mt_control_ok="92 150 88 25"


# Enter in the window captioned $1 shows a message box (screenshot $2, $3
# for the messages) and Enter closes it; the window captioned $4 (none:
# "") is then the active one again.
mt_message() {
  local before
  before=$(plain_windows)
  key Return
  wait_for 100 find_plain_box "$before" || fail "Enter in \"$1\" showed no $3"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "$3 cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" "$2" "$3"
  key Return
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "Enter left $3 open"
  if [ -n "$4" ]; then
    visible "$4" >/dev/null || fail "the window \"$4\" closed after $3"
    take_window "$4" "after $3"
  fi
}

# --- 1. The contour codes ------------------------------------------------------------------

mt_land_codes() {
  local file="$work/dzialki/Kody_U.ini" n
  parcel_menu m
  take_window "$mt_codes" "from \"&Modyfikacja oznaczeń konturów\""
  check_window_shows "$win" mt-codes "the window \"$mt_codes\""
  tab_walk mt-codes-tab "$mt_codes_ok" "${mt_codes_tab[@]}"
  shot mt-codes-before
  key Tab
  type_text Zz
  key alt+d
  sleep 0.3
  shot mt-codes-code
  n=$(window_differ mt-codes-before mt-codes-code $mt_codes_list)
  [ "$n" -ge 50 ] || fail "\"Dodaj\" did not show the new code in the list ($n pixels changed)"
  n=$(window_differ mt-codes-before mt-codes-code $mt_codes_classes)
  [ "$n" -ge 20 ] || fail "the new code's empty class does not show ($n pixels changed)"
  key Tab Tab Tab Tab
  type_text II
  key alt+a
  sleep 0.3
  shot mt-codes-class
  n=$(window_differ mt-codes-code mt-codes-class $mt_codes_classes)
  [ "$n" -ge 20 ] || fail "\"Dodaj\" did not show the new class ($n pixels changed)"
  key Return
  window_gone "$mt_codes" "Enter in \"$mt_codes\""
  no_window Błąd || fail "writing the contour codes ended with \"Błąd\""
  tr -d '\r' <"$file" | iconv -f CP1250 -t UTF-8 | has -x 'Zz=,II' ||
    fail "the contour codes file lacks \"Zz=,II\": $(tr '\r' ' ' <"$file" | tr '\n' ' ')"
  tr -d '\r' <"$file" | has -x 'R=I,II,IIIa,IIIb,IVa,IVb,V,VI,VIz' || fail "the code R was not kept"
  [ "$(grep -c $'\r$' "$file")" -eq "$(wc -l <"$file")" ] || fail "the contour codes file's lines do not end with CR LF"
  ! compgen -G "$work/dzialki/~ini*" >/dev/null || fail "writing the contour codes left a temporary file"
}

# --- 4. The small-angle window -------------------------------------------------------------

mt_small_angles() {
  parcel_menu a
  take_window "$mt_selection" "from \"&Analiza małych kątów\""
  key alt+b
  sleep 0.5
  timeout 5 xdotool mousemove "$((wx + mt_sel_ok[0]))" "$((wy + mt_sel_ok[1]))" click 1
  window_gone "$mt_selection" "OK in the parcel choice"
  take_window "$mt_angles" "after the parcel choice"
  check_window_shows "$win" mt-angles "the window \"$mt_angles\""
  tab_walk mt-angles-tab "$mt_angles_ok" "${mt_angles_tab[@]}"
  key ctrl+a
  type_text "0,1"
  mt_message "$mt_angles" mt-angles-bad "the message \"Nieprawidłowea wartość\"" "$mt_angles"
  key Escape
  window_gone "$mt_angles" "Escape in \"$mt_angles\""
  no_window "Plik z raportem" || fail "\"Anuluj\" in \"$mt_angles\" went on to the report file"
}

# --- 3. Data control -----------------------------------------------------------------------

mt_data_control() {
  local report="$work/kontrola.rap" before _
  parcel_menu k
  take_window "$mt_control" "from \"&Kontrola danych\""
  check_window_shows "$win" mt-control "the window \"$mt_control\""
  tab_walk mt-control-tab "$mt_control_ok" "${mt_control_tab[@]}"
  key alt+t
  key alt+r
  key ctrl+a
  type_text "$report"
  shot mt-control-filled
  before=$(plain_windows)
  key Return
  window_gone "$mt_control" "Enter in \"$mt_control\""
  plain_box=""
  for _ in $(seq 300); do
    find_plain_box "$before" && break
    visible kontrola.rap >/dev/null && break
    sleep 0.1
  done
  if [ -n "$plain_box" ]; then
    timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the outcome of the data control cannot be activated"
    sleep 0.3
    check_window_shows "$plain_box" mt-control-clean "the message \"Nie wykryto żadnych błędów\""
    key Return
    wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "Enter left the message open"
  else
    take_window kontrola.rap "after the data control"
    check_window_shows "$win" mt-control-report "the report in the text window"
    key Escape
    window_gone kontrola.rap "Escape in the text window"
  fi
  [ -e "$report" ] || fail "the data control wrote no report $report"
  no_window Błąd || fail "the data control ended with \"Błąd\""
}

# --- 2. Archive deletion -------------------------------------------------------------------

# Everything the set has loaded (the main base's parcels shown on the map
# among it) thrown out of memory: the layer panel (F4), its root (Home),
# "Wyrzuć z pamięci" (its flat button, by the mouse), Escape.
mt_unload_all() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  open_layer_panel
  key Home
  panel_button 3
  sleep 1
  timeout 10 xdotool windowactivate --sync "$panel" || fail "the layer panel cannot be activated"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
}

mt_archive() {
  local dat="$work/dzialki/Dzialki.dat" size sums
  mt_archive_refused
  mt_unload_all
  size=$(stat -c %s "$dat")
  sums=$(cd "$work/dzialki" && md5sum Dzialki.dat Punkty.dat)
  parcel_menu u
  take_window "$mt_archive" "from \"&Usuwanie archiwum\""
  check_window_shows "$win" mt-archive "the date window \"$mt_archive\""
  key ctrl+a
  type_text 20230230
  mt_message "$mt_archive" mt-archive-bad "the message \"Błędna postać daty\"" ""
  window_gone "$mt_archive" "\"Błędna postać daty\""
  [ "$(cd "$work/dzialki" && md5sum Dzialki.dat Punkty.dat)" = "$sums" ] || fail "a wrong date changed the base"

  parcel_menu u
  take_window "$mt_archive" "from \"&Usuwanie archiwum\" again"
  local before
  before=$(plain_windows)
  key Return
  wait_for 100 find_plain_box "$before" || fail "Enter in the date window did not ask for a backup"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the backup question cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" mt-archive-backup "the backup question"
  key alt+n
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "\"Nie\" left the backup question open"
  wait_for 200 sh -c "[ \$(stat -c %s '$dat') -lt $size ]" ||
    fail "the archive deletion left Dzialki.dat as large as it was ($(stat -c %s "$dat") bytes)"
  sleep 1
  no_window Błąd || fail "the archive deletion ended with \"Błąd\""
  [ -z "$(plain_windows | comm -13 <(echo "$before") -)" ] || fail "the archive deletion showed a message"
}

# With the parcels the map shows loaded, "&Usuwanie archiwum" refuses
# before its date window.
mt_archive_refused() {
  local before
  before=$(plain_windows)
  parcel_menu u
  wait_for 100 find_plain_box "$before" || fail "\"&Usuwanie archiwum\" with parcels loaded showed no refusal"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the refusal cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" mt-archive-loaded "the refusal of the archive deletion"
  key Return
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "Enter left the refusal open"
  no_window "$mt_archive" || fail "the date window showed with parcels loaded"
}

check_maintenance() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the maintenance commands are left out"; return 0; }
  open_fresh_set maintenance "" copy_contour_codes
  map_origin
  mt_land_codes
  mt_archive
  mt_data_control
  mt_small_angles
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/mt-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the maintenance commands"
}
extra_checks+=(check_maintenance)
