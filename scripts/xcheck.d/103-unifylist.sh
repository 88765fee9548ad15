# Point unification by a list file on a fresh example set, by keyboard and
# mouse; everything is written in its scratch copy.
#
# 1. "&Import punktów" (Alt+U, I), Enter (OK), the open dialog given a
#    point file of two new points, 0012-9901 and 0012-9902, on one spot
#    (form 1), and Enter: both are added to Punkty.dat (the survey-document
#    window, when it asks for the active document, is left with Escape).
#    The program is closed and started again on the set.
# 2. "Unifi&kacja punktów" (Alt+U, K): "wg &listy" (Alt+L), Tab to the
#    list file, its name typed, Enter (OK) opens the selection window
#    "Podaj numery punktów lub działek", where "Wy&bierz wszystko" (Alt+B)
#    and OK (the mouse) run the unification. The list names 0012-9902 and
#    then 0012-9901 on lines ended by a lone CR, the second by CR LF: read
#    as the list files are, 0012-9902 comes first and stays, 0012-9901 is
#    merged into it and archived; no message shows.
# 3. The program closed, the base check beside it (tolvika-check) finds
#    nothing, and Punkty.dat holds an active 0012-9902 and no active
#    0012-9901.
# The layer files stay as they were.
# Sourced by scripts/xcheck.

ul_union="Unifikacja punktów"
ul_selection="Podaj numery punktów lub działek"
# The selection window's OK (its client area; 90 x 27 at 240, 420).
ul_sel_ok=(285 433)
# The size of a point record in Punkty.dat; the archive flag's offset in it.
ul_point_record=109
ul_archive_at=62

# Waits up to ten seconds for the window $1 to go ($2 says after what); the
# survey-document window, when it asks for the active document meanwhile,
# is left with Escape.
ul_gone_past_operats() {
  local _
  for _ in $(seq 100); do
    no_window "$1" && ! visible Operaty >/dev/null && return 0
    if visible Operaty >/dev/null; then
      take_window Operaty "when the active document was asked for"
      key Escape
      window_gone Operaty "Escape"
    fi
    sleep 0.1
  done
  fail "$2 left \"$1\" open"
}

# File $1 holds at least $2 bytes.
ul_file_reaches() { [ "$(stat -c %s "$1")" -ge "$2" ]; }

# The archive flags of the records of Punkty.dat whose number is $1, one a
# line (0 active, 1 archived).
ul_flags() {
  local dat="$work/dzialki/Punkty.dat" n i at
  n=$(($(stat -c %s "$dat") / ul_point_record))
  for ((i = 1; i < n; i++)); do
    at=$((i * ul_point_record))
    [ "$(dd if="$dat" bs=1 skip=$((at + 1)) count=${#1} status=none | tr -d '\0')" = "$1" ] || continue
    [ "$(od -A n -t u1 -j "$at" -N 1 "$dat" | tr -d ' ')" -eq "${#1}" ] || continue
    od -A n -t u1 -j $((at + ul_archive_at)) -N 1 "$dat" | tr -d ' '
  done
}

# 1. The two points on one spot imported.
ul_import() {
  local file="$work/ul/Dwa.txt" dat="$work/dzialki/Punkty.dat" before wnd _ w=""
  mkdir -p "$work/ul"
  printf '%20s%18s%18s\r\n' 0012-9901 5601282.10 5823747.00 0012-9902 5601282.10 5823747.00 >"$file"
  before=$(stat -c %s "$dat")
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+u i
  take_window "Import punktów" "from \"&Import punktów\""
  wnd=$win
  key Return
  for _ in $(seq 100); do
    w=$(visible "Import punktów" | grep -v -x "$wnd" | head -n1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "no open dialog \"Import punktów\" showed after Enter in the import window"
  take_window "Import punktów" "as the open dialog"
  key ctrl+a
  type_text "$file"
  key Return
  ul_gone_past_operats "Import punktów" "the import of the two points"
  # The points are written once the window has gone: a busy machine may
  # not have written them yet.
  wait_for 300 ul_file_reaches "$dat" $((before + 2 * ul_point_record)) || true
  no_window Błąd || fail "the import of the two points ended with \"Błąd\""
  [ $(($(stat -c %s "$dat") - before)) -eq $((2 * ul_point_record)) ] ||
    fail "the import of two new points added $(($(stat -c %s "$dat") - before)) bytes to Punkty.dat"
  # The selection window of this opening would call the base changed: the
  # program is started afresh on the set.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the import of the two points"
  start_frame
  open_set Przyklad
}

# 2. The unification by the list.
ul_unify() {
  local list="$work/ul/Lista.txt"
  printf '0012-9902\r0012-9901\r\n' >"$list"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+u k
  take_window "$ul_union" "from \"Unifi&kacja punktów\""
  check_window_shows "$win" ul-union "the window \"$ul_union\""
  key alt+l
  sleep 0.3
  key Tab ctrl+a
  type_text "$list"
  shot ul-union-list
  key Return
  window_gone "$ul_union" "Enter (OK) in \"$ul_union\""
  take_window "$ul_selection" "after OK in \"$ul_union\""
  key alt+b
  sleep 0.5
  timeout 5 xdotool mousemove "$((wx + ul_sel_ok[0]))" "$((wy + ul_sel_ok[1]))" click 1
  ul_gone_past_operats "$ul_selection" "OK in the selection window"
  sleep 1
  no_window Błąd || fail "the unification ended with \"Błąd\""
  wait_for 100 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x $frame" ||
    fail "a window stays after the unification"
}

# 3. Checked with the program ended.
ul_check() {
  local tool run=0 flags
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the unification"
  [ "$(layer_sums "$work")" = "$original" ] || fail "the layer files changed although only points were merged"
  tool="$(dirname "$program")/tolvika-check"
  [ -x "$tool" ] || fail "no base check tool (tolvika-check) beside the program"
  timeout 120 "$tool" "$work/dzialki" >"$scratch/ul-check.out" 2>"$scratch/ul-check.err" || run=$?
  [ "$run" -eq 0 ] || fail "the base check after the unification ended with $run: $(head -n 20 "$scratch/ul-check.out")"
  flags=$(ul_flags 0012-9902)
  grep -q -x 0 <<<"$flags" || fail "no active 0012-9902 after the unification (its flags: $flags)"
  flags=$(ul_flags 0012-9901)
  [ -n "$flags" ] || fail "0012-9901 was never written"
  ! grep -q -x 0 <<<"$flags" || fail "0012-9901, second on the list, stays active after the unification (its flags: $flags)"
  work="$scratch/work"
}

check_unify_list() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the unification by a list is left out"; return 0; }
  open_fresh_set unifylist
  ul_import
  ul_unify
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/ul-*.png "$work/ul"/* "$XCHECK_KEEP/"; } || true
  ul_check
}
extra_checks+=(check_unify_list)
