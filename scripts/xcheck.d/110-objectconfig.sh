# The objects configuration on a fresh example set, by the keyboard and the
# mouse:
# 1. F6 opens the objects databases; "&Konfiguracja obiektów" (Alt+O, K)
#    shows the catalogue chooser "Konfiguracja obiektów", where S and Enter
#    choose "Sytuacja".
# 2. "Konfiguracja obiektów w katalogu Sytuacja" shows its codes; its four
#    sub-windows open and close unchanged: "Konfiguracja &interfejsów"
#    (Alt+I, Escape), "&Wybór warstw..." (Alt+W, "Anuluj" by the mouse),
#    "Konfiguracja &etykiet" (Alt+E, "Konfiguracja etykiet dla kodu STAW",
#    Escape) and "Konfiguracja etykiet dla ele&mentów" (Alt+M, Escape).
# 3. "&Dodaj nowy kod obiektu" (Alt+D) adds a row copied from STAW and puts
#    the focus in its code cell; NOWY typed there and OK (the mouse) write
#    the five files: "OPISY.TXT" of "Sytuacja" holds NOWY, no message shows
#    as the databases reopen, and a second configuration shows NOWY's row
#    (the grid differs from the first one's).
# The set closes with its files as they were but the configuration files
# of "Sytuacja".
# Sourced by scripts/xcheck.

oc_main="Konfiguracja obiektów w katalogu Sytuacja"
# The main window's grid (client x y w h), OK and the layers window's
# "Anuluj" (client centres).
oc_grid=(8 8 744 250)
oc_ok=(544 410)
oc_layers_cancel=(428 310)


oc_open_main() {
  activate_frame
  key alt+o k
  take_window "Konfiguracja obiektów" "from \"&Konfiguracja obiektów\""
  check_window_shows "$win" "oc-chooser-$1" "the catalogue chooser"
  type_text S
  key Return
  window_gone "Konfiguracja obiektów" "Enter in the catalogue chooser"
  take_window "$oc_main" "after \"Sytuacja\" was chosen"
  check_window_shows "$win" "oc-main-$1" "the window \"$oc_main\""
}

# A sub-window opened by the keys $1, captioned $2, closed by Escape (or by
# the mouse at client point $3 $4): the main window comes back.
oc_sub() {
  key "$1"
  take_window "$2" "from $1 in \"$oc_main\""
  check_window_shows "$win" "oc-sub-$1" "the window \"$2\""
  if [ $# -ge 4 ]; then
    timeout 5 xdotool mousemove $((wx + $3)) $((wy + $4)) click 1
    sleep 0.4
  else
    key Escape
  fi
  window_gone "$2" "closing it"
  take_window "$oc_main" "after \"$2\" closed"
}

oc_add_code() {
  local before
  key alt+d
  sleep 0.3
  type_text NOWY
  shot oc-added
  before=$(plain_windows)
  timeout 5 xdotool mousemove $((wx + oc_ok[0])) $((wy + oc_ok[1])) click 1
  window_gone "$oc_main" "OK after NOWY was added"
  sleep 1
  ! find_plain_box "$before" || fail "saving the configuration or reopening the databases showed a message"
  grep -aq '"NOWY"' "$work/mapa/sytuacja/OPISY.TXT" || fail "OK did not write NOWY into OPISY.TXT of \"Sytuacja\""
  activate_frame
}

# The sums of the set's files but the configuration files of "Sytuacja".
oc_sums() { layer_sums "$work" | grep -Ev '/sytuacja/(OPISY\.TXT|PLIKI\.TXT|baza\.cnf|KODATR\.TXT|KODPOCZ\.TXT)$'; }

check_object_config() {
  local n sums
  open_fresh_set objconfig
  sums=$(oc_sums)
  activate_frame
  key F6
  sleep 1
  oc_open_main 1
  oc_sub alt+i "Konfiguracja interfejsów dla obiektów"
  oc_sub alt+w "Konfiguracja warstw" "${oc_layers_cancel[@]}"
  oc_sub alt+e "Konfiguracja etykiet dla kodu STAW"
  oc_sub alt+m "Konfiguracja etykiet dla elementów dla kodu STAW"
  oc_add_code
  oc_open_main 2
  n=$(window_differ oc-main-1 oc-main-2 "${oc_grid[@]}")
  [ "$n" -ge 20 ] || fail "the reopened configuration does not show the row of NOWY ($n pixels changed)"
  key Escape
  window_gone "$oc_main" "Escape in the unchanged configuration"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/oc-*.png "$XCHECK_KEEP/"; } || true
  activate_frame
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the objects configuration"
  [ "$(oc_sums)" = "$sums" ] || fail "the objects configuration changed files other than the configuration's"
  work="$scratch/work"
}
extra_checks+=(check_object_config)
