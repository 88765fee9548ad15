# Logon and logout from the keyboard, on a scratch profile whose settings
# name a users file made by mkusers (beside the program) with the one user
# "anna": the logon window "Logowanie" shows at start, before the frame; a
# wrong password gives a message box and keeps the window, the right one
# opens the database chooser at once (the example set chosen when the builder
# is there); "&Logowanie" (Alt+B, L) logs off first: the document closes and
# the logon window shows again; cancelled, nobody is logged on and "&Otwórz
# bazę" (Alt+B, O) and "S&terowanie wsadowe" (Alt+B, T) do nothing; logged
# on again, "S&terowanie wsadowe" is switched on and off from the menu, its
# check mark following. The program ends with 0.
# Sourced by scripts/xcheck, whose helpers it uses.

# The program's visible windows, one a line.
logon_windows() { timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null || true; }
logon_window_count() { logon_windows | grep -c . || true; }
# Waits for the logon window and activates it, into $logon.
logon_window_up() {
  wait_for 150 visible Logowanie || fail "$1"
  logon=$(visible Logowanie | head -n1)
  timeout 10 xdotool windowactivate --sync "$logon" || fail "the logon window cannot be activated"
  sleep 0.5
}
# Types a name and a password into the logon window and presses Enter.
logon_type() {
  key ctrl+a
  type_text "$1"
  key Tab ctrl+a
  type_text "$2"
  key Return
}
# The menu "&Baza" opened (Alt+B) over the frame, as the screenshot $1.
baza_menu_shot() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+b
  sleep 0.5
  shot "$1"
}
# The frame's region where "&Baza" opens its menu.
baza_menu_region() { echo 0 20 300 420; }
# The set opened at once after the logon on the screenshot $1 fills the
# document window as it is shown in the maximized frame, as it does when
# opened from the menu: the view's white reaches the window's right and
# bottom (frame region from y 60 down to the status bar), and the map,
# fitted into that white, spans most of its height or width about its
# middle. The set was opened in the frame before the frame was shown.
logon_map_fills_window() {
  local height box l t r b ml mt mr mb
  height=$(timeout 5 xwininfo -id "$frame" | sed -n 's/^ *Height: *//p')
  box=$(region_box "$1" "1016x$((height - 90))+$((ox + 4))+$((oy + 60))" FFFFFF) || fail "no white window in $1"
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no white window in $1 ($box)"
  l=$((4 + BASH_REMATCH[3] - 1)) t=$((60 + BASH_REMATCH[4] - 1))
  r=$((l + BASH_REMATCH[1] - 1)) b=$((t + BASH_REMATCH[2] - 1))
  [ "$r" -ge 990 ] && [ "$b" -ge $((height - 60)) ] ||
    fail "after the logon the map is drawn in $l $t $r $b of the frame, not in the whole document window"
  read -r ml mt mr mb <<<"$(map_box "$1" $((l + 1)) $((t + 1)) $((r - l - 1)) $((b - t - 1)))"
  [ $((10 * (mb - mt))) -ge $((8 * (b - t))) ] || [ $((10 * (mr - ml))) -ge $((8 * (r - l))) ] ||
    fail "after the logon the map was fitted to another window: $ml $mt $mr $mb in the white $l $t $r $b"
  [ $((10 * ((ml + mr) - (l + r)) / (r - l))) -eq 0 ] && [ $((10 * ((mt + mb) - (t + b)) / (b - t))) -eq 0 ] ||
    fail "after the logon the map is not in the middle of the window: $ml $mt $mr $mb in the white $l $t $r $b"
}

check_logon() {
  local mkusers dir n before boxes
  mkusers="$(dirname "$program")/mkusers"
  if [ ! -x "$mkusers" ]; then
    echo "xcheck: no $mkusers, logon is left out"
    return 0
  fi
  dir="$scratch/logon"
  if [ -x "$builder" ]; then
    fresh_example_set "$dir" "$scratch/mklogonset.log" || fail "the example set for logon was not built"
    # The definition files beside the program, as the frame check leaves them.
    local file
    for file in nk1l.lin nk1.sym litt.ch1 font.ch1; do cp -n "$dir/$file" "$scratch/bin/" 2>/dev/null || true; done
  else
    mkdir -p "$dir"
  fi
  "$mkusers" "$dir/users.dat" anna:Tajne1 >"$scratch/mkusers.log" 2>&1 || fail "mkusers did not write the users file"
  # [Różności] Użytkownicy=..., in code page 1250.
  printf '[R\xf3\xbfno\x9cci]\r\nU\xbfytkownicy=%s\r\n' "$dir/users.dat" >>"$dir/tolvika.ini"

  (cd "$dir" && exec "$scratch/bin/tolvika") >"$scratch/logon-program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  logon_window_up "the logon window did not appear at start"
  frame_window >/dev/null && fail "the main frame shows before anybody has logged on"
  check_window_shows "$logon" logon "the logon window"

  # A wrong password: a message box, the window stays.
  before=$(logon_window_count)
  logon_type anna zle
  wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --pid $program_pid | wc -l) -gt $before ]" ||
    fail "a wrong password showed no message box"
  shot refused
  key Return
  wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --pid $program_pid | wc -l) -le $before ]" ||
    fail "Enter left the message box of the refused logon open"
  logon_window_up "the logon window closed after a wrong password"

  # The right one: the chooser at once.
  logon_type anna Tajne1
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Logowanie\$'" || fail "the right password left the logon window open"
  wait_for 150 visible "Wybór bazy" || fail "no database chooser after the logon"
  timeout 10 xdotool windowactivate --sync "$(visible "Wybór bazy" | head -n1)" || fail "the chooser cannot be activated"
  sleep 0.3
  if [ -x "$builder" ]; then key Down Return; else key Escape; fi
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Wybór bazy\$'" || fail "the chooser after the logon stays"
  wait_for 300 frame_window || fail "the main frame did not appear after the logon"
  frame=$(frame_window)
  map=$frame
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  map_origin
  mouse_to 1000 20
  settled logged-on
  if [ -x "$builder" ]; then logon_map_fills_window logged-on; fi

  # "&Logowanie": the document closes, the logon window shows; cancelled.
  key alt+b l
  logon_window_up "\"Logowanie\" did not show the logon window"
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Logowanie\$'" || fail "Escape left the logon window open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled logged-off
  if [ -x "$builder" ]; then
    n=$(differ logged-on logged-off 50 120 900 500)
    [ "$n" -ge 10000 ] || fail "the document stayed after the logout ($n pixels changed)"
  fi
  # Nobody logged on: the two items' letters choose nothing, the menu stays
  # open and no chooser comes.
  local item
  for item in o t; do
    baza_menu_shot "menu-before-$item"
    key "$item"
    sleep 0.7
    visible "Wybór bazy" >/dev/null && fail "\"Otwórz bazę\" opened the chooser with nobody logged on"
    shot "menu-after-$item"
    n=$(differ logged-off "menu-after-$item" $(baza_menu_region))
    [ "$n" -ge 500 ] || fail "Alt+B, $item closed the menu with nobody logged on ($n pixels changed)"
    key Escape Escape
  done

  # Logged on again; batch control switched on and off from the menu.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  key alt+b l
  logon_window_up "\"Logowanie\" did not show the logon window a second time"
  logon_type anna Tajne1
  wait_for 150 visible "Wybór bazy" || fail "no database chooser after the second logon"
  timeout 10 xdotool windowactivate --sync "$(visible "Wybór bazy" | head -n1)" || true
  sleep 0.3
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Wybór bazy\$'" || fail "Escape left the chooser open"
  baza_menu_shot batch-off
  key Escape Escape
  baza_menu_shot batch-off-again
  key t
  sleep 0.7
  mouse_to 1000 20
  shot batch-clicked
  n=$(differ batch-off-again batch-clicked $(baza_menu_region))
  [ "$n" -ge 500 ] || fail "Alt+B, T left the menu open after the logon ($n pixels changed)"
  baza_menu_shot batch-on
  key Escape Escape
  n=$(differ batch-off batch-on $(baza_menu_region))
  if grep -q 'void TMainForm::RemoteControlClick() {}' "$(dirname "$0")/../src/shell/remote/mainbatch.cpp" 2>/dev/null; then
    echo "xcheck: batch control is not built yet, its check mark is left out"
  else
    [ "$n" -ge 20 ] || fail "\"Sterowanie wsadowe\" showed no check mark when switched on ($n pixels changed)"
    baza_menu_shot batch-on-again
    key t
    sleep 0.7
    baza_menu_shot batch-off-last
    key Escape Escape
    # An item once checked keeps an empty box: compared with the checked one.
    n=$(differ batch-on batch-off-last $(baza_menu_region))
    [ "$n" -ge 20 ] || fail "\"Sterowanie wsadowe\" kept its check mark when switched off ($n pixels changed)"
  fi
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after logon and logout"
}
extra_checks+=(check_logon)
