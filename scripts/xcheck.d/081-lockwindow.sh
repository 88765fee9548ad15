# The lock window "Blokada" of a refused lock, on a fresh example set whose
# settings name a users file (made by mkusers beside the program) with the
# users "anna" (1) and "piotr" (2); anna logs on. A second process (another
# workstation on the same base, a helper program of the tests, working as
# user 2) locks the name of the point 0012-1. "&Zablokuj punkty..." of
# "P&unkty" (Alt+U, Z) with that point chosen in the selection window then
# opens "Blokada" instead of locking: its holder box shows a name (the
# holder's, ink in the box), OK has the focus, Tab goes to the holder box
# (its look changes) and back. Enter closes the window; the lock file then
# holds the other workstation's one name and nothing of this one. The same
# command again: Escape, from the holder box, closes it. No error shows; the
# set closes with its layer files as they were.
# Sourced by scripts/xcheck.

lw_selection="Podaj numery punktów lub działek"
# The holder box of "Blokada" (client coordinates) and the part of it that
# shows the selected name (inside its frame, left of the arrow).
lw_users=(8 68 304 22)
lw_users_text=(12 71 250 16)

# The second-process program of the tests, which works as user 2.
lw_peer_program() {
  local candidate
  candidate="$(dirname "$program")/cadastre_browserpeer"
  [ -x "$candidate" ] && echo "$candidate"
}
lw_peer_start() {
  local bin
  bin=$(lw_peer_program) || fail "no second-process program of the tests beside the program"
  coproc LW_PEER { exec "$bin" 2>"$scratch/lw-peer.log"; }
  pids+=("$LW_PEER_PID")
  lw_ask "openws $work/dzialki"
  [ "$lw_answer" = "ok 0" ] || fail "the second workstation did not open the base: $lw_answer"
}
# Sends the command $1 to the second workstation; its answer in lw_answer.
lw_ask() {
  lw_answer=""
  echo "$1" >&"${LW_PEER[1]}" || fail "the second workstation does not take \"$1\""
  IFS= read -r -t 30 lw_answer <&"${LW_PEER[0]}" || fail "the second workstation did not answer \"$1\""
}
lw_peer_stop() {
  echo quit >&"${LW_PEER[1]}" 2>/dev/null || true
  wait_for 100 ended "$LW_PEER_PID" || fail "the second workstation did not end"
}

# An unsigned number of $2 bytes (2 or 4) at offset $3 of the file $1.
lw_uint() { od -A n -t "u$2" -j "$3" -N "$2" "$1" | tr -d ' '; }
# The point and parcel names each slot of the base's lock file holds, one
# slot a line: "owner points lots".
lw_slots() {
  local file="$work/dzialki/tolvika.loc" slots size i off
  [ -f "$file" ] || fail "the parcel base has no lock file"
  slots=$(lw_uint "$file" 2 2)
  size=$(lw_uint "$file" 4 4)
  for ((i = 0; i < slots && i < 64; i++)); do
    off=$((9 + i * (11 + size)))
    echo "$(lw_uint "$file" 2 "$off") $(lw_uint "$file" 4 $((off + 6))) $(lw_uint "$file" 4 $((off + 2)))"
  done
}

# The example set with the users file named in its settings; the program
# started there, anna logged on and the set opened from the chooser.
lw_open_logged_on() {
  local set="$scratch/lockwindow" mkusers file
  mkusers="$(dirname "$program")/mkusers"
  fresh_example_set "$set" "$scratch/mkexamples-lockwindow.log" || fail "the example set was not built"
  for file in nk1l.lin nk1.sym litt.ch1 font.ch1; do cp -n "$set/$file" "$scratch/bin/" 2>/dev/null || true; done
  "$mkusers" "$set/users.dat" anna:Tajne1 piotr:Tajne2 >"$scratch/lw-mkusers.log" 2>&1 ||
    fail "mkusers did not write the users file"
  # [Różności] Użytkownicy=..., in code page 1250.
  printf '[R\xf3\xbfno\x9cci]\r\nU\xbfytkownicy=%s\r\n' "$set/users.dat" >"$set/tolvika.ini"
  original=$(layer_sums "$set")
  work="$set"
  (cd "$work" && exec "$scratch/bin/tolvika") >"$scratch/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  wait_for 150 visible Logowanie || fail "the logon window did not appear at start"
  timeout 10 xdotool windowactivate --sync "$(visible Logowanie | head -n1)" ||
    fail "the logon window cannot be activated"
  sleep 0.5
  key ctrl+a
  type_text anna
  key Tab ctrl+a
  type_text Tajne1
  key Return
  wait_for 150 visible "Wybór bazy" || fail "no database chooser after the logon"
  timeout 10 xdotool windowactivate --sync "$(visible "Wybór bazy" | head -n1)" || fail "the chooser cannot be activated"
  sleep 0.3
  key Down Return
  wait_for 100 no_window "Wybór bazy" || fail "Enter left the chooser open"
  wait_for 300 frame_window || fail "the main frame did not appear after the logon"
  frame=$(frame_window)
  map=$frame
  frame_maximized
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  map_origin
  mouse_to 1000 20
  settled lw-opened
}

# "Zablokuj punkty" (Alt+U, Z) with the point $1 chosen in the selection
# window (emptied, the number typed and taken, OK); "Blokada" must open.
lw_lock_point() {
  local sel
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+u z
  take_window "$lw_selection" "from \"Zablokuj punkty\" (Alt+U, Z)"
  sel=$win
  key alt+u
  sleep 0.5
  timeout 5 xdotool mousemove --window "$sel" 446 36 click 1
  sleep 0.3
  type_text "$1"
  key Return
  sleep 1
  no_window "Błąd" || fail "$1 was not found in the selection window"
  timeout 5 xdotool mousemove --window "$sel" 285 433 click 1
  wait_for 100 no_window "$lw_selection" || fail "OK left the selection window open"
  take_window Blokada "when \"Zablokuj punkty\" met $1 held by the other workstation"
  no_window "Błąd" || fail "\"Zablokuj punkty\" ended with \"Błąd\""
}

# Dark pixels in the client region ($2, $3, $4 wide, $5 high) of the
# window on the screenshot $1 (wx, wy: its client corner).
lw_ink() {
  timeout 20 convert "$scratch/$1.png[${4}x${5}+$((wx + $2))+$((wy + $3))]" +repage -alpha off \
    -colorspace gray -threshold 50% -format '%[fx:int((1-mean)*w*h+0.5)]' info: 2>/dev/null || echo 0
}

check_lock_window() {
  local n slots mine
  [ -x "$builder" ] || { echo "xcheck: no $builder, the lock window is left out"; return 0; }
  [ -x "$(dirname "$program")/mkusers" ] || { echo "xcheck: no mkusers, the lock window is left out"; return 0; }
  if ! lw_peer_program >/dev/null; then
    echo "xcheck: no second-process program beside the program, the lock window is left out"
    return 0
  fi
  lw_open_logged_on
  lw_peer_start
  lw_ask "lockpt 0012-1"
  [ "$lw_answer" = "ok 1 0" ] || fail "the second workstation did not lock 0012-1: $lw_answer"

  # The window, its holder and its keyboard.
  lw_lock_point 0012-1
  check_window_shows "$win" lw-window "the window \"Blokada\""
  n=$(lw_ink lw-window "${lw_users_text[@]}")
  [ "$n" -ge 15 ] || fail "the holder box of \"Blokada\" shows no name ($n dark pixels)"
  key Tab
  sleep 0.5
  shot lw-tab1
  n=$(control_differ lw-window lw-tab1 "${lw_users[@]}")
  [ "$n" -ge 10 ] || fail "Tab did not take the focus to the holder box ($n pixels changed)"
  key Tab
  sleep 0.5
  shot lw-tab2
  n=$(control_differ lw-window lw-tab2 "${lw_users[@]}")
  [ "$n" -le 10 ] || fail "a second Tab left the focus in the holder box ($n pixels differ)"
  key Return
  wait_for 100 no_window Blokada || fail "Enter left \"Blokada\" open"
  no_window "Błąd" || fail "closing \"Blokada\" showed \"Błąd\""

  # Nothing of this workstation's is locked: one slot holds the other's
  # point, any other slot (this one's) holds nothing.
  slots=$(lw_slots)
  grep -q '^2 1 0$' <<<"$slots" || fail "the lock file lost the other workstation's point: $slots"
  mine=$(grep -v '^2 ' <<<"$slots" | awk '$2 + $3 > 0' || true)
  [ -z "$mine" ] || fail "the refused lock left names of this workstation in the lock file: $mine"

  # Escape from the holder box.
  lw_lock_point 0012-1
  key Tab
  sleep 0.3
  key Escape
  wait_for 100 no_window Blokada || fail "Escape left \"Blokada\" open"
  no_window "Błąd" || fail "closing \"Blokada\" with Escape showed \"Błąd\""

  # The screenshots kept for a look when XCHECK_KEEP names a folder.
  if [ -n "${XCHECK_KEEP:-}" ] && mkdir -p "$XCHECK_KEEP"; then
    cp "$scratch"/lw-*.png "$XCHECK_KEEP/" 2>/dev/null || true
  fi

  lw_peer_stop
  close_set_unchanged "the lock window"
}
extra_checks+=(check_lock_window)
