# The dialogs of the hatched-areas manager "Szrafury" not driven by
# 116-fillwindows, on a fresh example set with its fill directory
# "szrafury" (the sets "Grunty rolne" and "Zabudowa"), by the mouse and the
# keys; a screenshot region checked after each step.
# 1. The manager from "&Mapa" > "S&zrafury" (Alt+M, Z), the row of "Grunty
#    rolne" chosen by the mouse, Ctrl+5: "Kolory szrafury Grunty rolne"; its
#    colour button, the colour dialog's HTML field, Enter closes the window:
#    after the manager's refresh button the amber field shows in the new
#    colour.
# 2. Ctrl+6: "Style wypełniania szrafury"; "Zmień styl" opens "Wybierz
#    styl", another style chosen by the mouse, its OK, then the window's
#    OK: the solid
#    field is drawn with a pattern (fewer pixels of its colour).
# 3. Ctrl+7: the legend; its interface configuration button opens
#    "Konfiguracja interfejsów dla szrafury": a typed name added, a typed
#    program path, Enter: the companion "grunty.dfa" beside the fill file
#    holds both. Escape closes the legend.
# 4. The manager again: "Zabudowa" removed (Ctrl+2) is no longer drawn;
#    "[Szrafury]" as the source and the add button show "Odczyt szrafury"
#    listing it; chosen by the mouse and Enter, it is listed and drawn again.
# The manager closed with Escape; the changed set is not saved ("Tak" to
# the question about the unsaved fills).
# Sourced by scripts/xcheck.

# The map of the frame (x y w h); the colours of the example's fills
# (RRGGBB): the amber field of "Grunty rolne", the orange cross hatch of
# "Zabudowa"; the new colour of the amber field.
fd_view=(5 96 995 590)
fd_amber=E0A020
fd_orange=FF8000
fd_new=D03090
fd_count() { colour_count "$1" "${fd_view[@]}" "$2"; }

# The manager's refresh button (the ninth of the second row), then the map
# waited for until the test $3 holds of the count of colour $2 ($fd_n) in
# the settled screenshot $1; the manager taken again.
fd_refresh_until() {
  local shot_name=$1 colour=$2 test=$3 _
  timeout 5 xdotool mousemove --window "$win" 258 48 click 1
  fd_n=0
  for _ in $(seq 30); do
    mouse_to 1000 20
    settled "$shot_name"
    fd_n=$(fd_count "$shot_name" "$colour")
    eval "$test" && break
    sleep 0.5
  done
  take_window Szrafury "after the refresh"
}

fd_colour() {
  local before colours="Kolory szrafury Grunty rolne"
  open_fill_manager
  shot fd-manager
  mouse_to 1000 20
  settled fd-start
  before=$(fd_count fd-start "$fd_amber")
  [ "$before" -ge 300 ] || fail "the amber field of \"Grunty rolne\" is not drawn ($before pixels)"
  take_window Szrafury "again"
  fill_manager_row 1
  key ctrl+5
  take_window "$colours" "after Ctrl+5"
  shot fd-colours
  # The colour button "K", the colour dialog's HTML field.
  timeout 5 xdotool mousemove --window "$win" 14 14 click 1
  sleep 1
  key alt+h
  key ctrl+a
  type_text "#$fd_new"
  key Return
  take_window "$colours" "after the colour dialog"
  shot fd-recoloured
  key Return
  window_gone "$colours" "Enter"
  take_window Szrafury "after the colour window"
  fd_refresh_until fd-coloured "$fd_new" '[ "$fd_n" -ge $((before / 2)) ]'
  [ "$fd_n" -ge $((before / 2)) ] || fail "the field is not drawn in the new colour ($fd_n of $before pixels)"
  fd_solid=$fd_n
  n=$(fd_count fd-coloured "$fd_amber")
  [ "$n" -lt 50 ] || fail "the field keeps its old colour ($n pixels)"
}

fd_style() {
  local styles="Style wypełniania szrafury"
  fill_manager_row 1
  key ctrl+6
  take_window "$styles" "after Ctrl+6"
  shot fd-styles
  # "Zmień styl" for the first row (the solid style of the field).
  timeout 5 xdotool mousemove --window "$win" 45 238 click 1
  take_window "Wybierz styl" "from \"Zmień styl\""
  shot fd-picker
  # The fifth row of the list, a hatch, by the mouse; then OK.
  timeout 5 xdotool mousemove --window "$win" 80 $((8 + 24 * 5 + 12)) click 1
  sleep 0.3
  shot fd-picked
  n=$(window_differ fd-picker fd-picked 8 8 164 244)
  [ "$n" -ge 50 ] || fail "the click chose no other style in \"Wybierz styl\" ($n pixels)"
  timeout 5 xdotool mousemove --window "$win" 45 276 click 1
  window_gone "Wybierz styl" "its OK"
  take_window "$styles" "after the style picker"
  shot fd-styled
  # Its OK by the mouse (Enter would press "Zmień styl", which has the
  # focus since its click).
  timeout 5 xdotool mousemove --window "$win" 134 238 click 1
  window_gone "$styles" "its OK"
  take_window Szrafury "after the style window"
  fd_refresh_until fd-patterned "$fd_new" '[ "$fd_n" -gt 0 ] && [ "$fd_n" -lt $((fd_solid * 4 / 5)) ]'
  [ "$fd_n" -gt 0 ] && [ "$fd_n" -lt $((fd_solid * 4 / 5)) ] ||
    fail "the field is not drawn with the new pattern ($fd_n pixels, solid $fd_solid)"
}

fd_interfaces() {
  local legend="Kolory szrafury Grunty rolne" config="Konfiguracja interfejsów dla szrafury"
  local dfa="$work/szrafury/grunty.dfa"
  fill_manager_row 1
  key ctrl+7
  take_window "$legend" "after Ctrl+7"
  window_gone Szrafury "the legend"
  shot fd-legend
  # The interface configuration button "...".
  timeout 5 xdotool mousemove --window "$win" 218 14 click 1
  take_window "$config" "from the legend's configuration button"
  shot fd-config
  # The name of the new interface, "Dodaj nowy interfejs", the program.
  timeout 5 xdotool mousemove --window "$win" 108 312 click 1
  sleep 0.3
  type_text "Gleboznawstwo"
  timeout 5 xdotool mousemove --window "$win" 108 343 click 1
  sleep 0.5
  timeout 5 xdotool mousemove --window "$win" 316 88 click 1
  sleep 0.3
  key ctrl+a
  type_text "/opt/gleby/gleby"
  sleep 0.3
  shot fd-config-filled
  n=$(window_differ fd-config fd-config-filled 8 26 200 250)
  [ "$n" -ge 30 ] || fail "the new interface does not show in the list ($n pixels)"
  key Return
  window_gone "$config" "Enter"
  wait_for 50 grep -q Gleboznawstwo "$dfa" || fail "$dfa does not hold the new interface"
  grep -q /opt/gleby/gleby "$dfa" || fail "$dfa does not hold the program of the new interface: $(cat "$dfa")"
  take_window "$legend" "after the configuration"
  key Escape
  window_gone "$legend" "Escape"
}

fd_reopen() {
  local before
  open_fill_manager
  mouse_to 1000 20
  settled fd-zabudowa
  before=$(fd_count fd-zabudowa "$fd_orange")
  [ "$before" -ge 200 ] || fail "the cross hatch of \"Zabudowa\" is not drawn ($before pixels)"
  take_window Szrafury "again"
  fill_manager_row 2
  key ctrl+2
  sleep 0.5
  take_window Szrafury "after Ctrl+2"
  fd_refresh_until fd-removed "$fd_orange" '[ "$fd_n" -lt 20 ]'
  [ "$fd_n" -lt 20 ] || fail "the removed set is still drawn ($fd_n pixels)"
  shot fd-removed-list
  # "[Szrafury]", the first source, then the add button.
  timeout 5 xdotool mousemove --window "$win" 150 18 click 1
  sleep 0.5
  key Home Return
  sleep 0.3
  timeout 5 xdotool mousemove --window "$win" 18 18 click 1
  take_window "Odczyt szrafury" "from the add button with \"[Szrafury]\""
  shot fd-open
  # The only unloaded set, the first of the list.
  timeout 5 xdotool mousemove --window "$win" 100 82 click 1
  sleep 0.3
  shot fd-open-chosen
  n=$(window_differ fd-open fd-open-chosen 8 8 344 60)
  [ "$n" -ge 30 ] || fail "choosing the set did not fill the file name ($n pixels)"
  key Return
  window_gone "Odczyt szrafury" "Enter"
  take_window Szrafury "after the open window"
  shot fd-reopened
  # Its row, the second, back in the list.
  n=$(window_differ fd-removed-list fd-reopened 0 112 400 24)
  [ "$n" -ge 30 ] || fail "the manager does not list the set opened again ($n pixels)"
  fd_refresh_until fd-again "$fd_orange" '[ "$fd_n" -ge $((before / 2)) ]'
  [ "$fd_n" -ge $((before / 2)) ] || fail "the set opened again is not drawn ($fd_n of $before pixels)"
  key Escape
  window_gone Szrafury "Escape"
}

check_fill_dialogs() {
  local n fd_n fd_solid
  [ -x "$builder" ] || { echo "xcheck: no $builder, the hatched-area dialogs are left out"; return 0; }
  open_fresh_set filldlg "" fill_key_back
  map_origin
  fd_colour
  fd_style
  fd_interfaces
  fd_reopen
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/fd-*.png "$XCHECK_KEEP/"; } || true
  # The changed set is not saved.
  close_set_dropping_fills "the fill dialogs"
}
extra_checks+=(check_fill_dialogs)
