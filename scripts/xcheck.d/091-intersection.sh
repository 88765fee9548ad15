# The base intersection on a fresh example set, by keyboard and mouse:
# its parcels intersected with the set's contour base "kontury".
#
# 1. "&Obliczanie przecięcia" of "&Działki" > "Przenoszenie danyc&h"
#    (Alt+D, H, O) opens the base list "Obliczanie przecięcia" (its list
#    empty; "Wybór wg kodu obiektu" is hidden: the program has no objects
#    container for it yet).
# 2. "Wybór innej &bazy działek" (Alt+B) opens the chooser "Wybór innej
#    bazy działek": "&Przeglądaj" (Alt+P) opens its open dialog, where a
#    file of the contour base ("kontury/Dzialki.dat") is typed and Enter
#    puts the directory into "Katalog z danymi do przecięcia"; a margin
#    that is no number ("x", Alt+Z) and Enter show "Niepoprawna wartość"
#    and the chooser stays; Enter closes the message, the margin "0" and
#    the empty-area name "bez konturu" (Alt+O) are typed and Enter adds the
#    base: the list shows it.
# 3. OK of the base list (the mouse) opens the parcel choice "Podaj numery
#    punktów lub działek": "Wy&bierz wszystko" (Alt+B) and its OK (the
#    mouse) open "Przecięcie baz": it shows, Tab walks its controls and
#    back to the first; the result and report files are typed (Alt+W,
#    Alt+A), 100 passes (Alt+L) and Enter show "Niepoprawna wartość" and the
#    window stays; Enter closes the message.
# 4. 99 passes and Enter run the intersection: the window shows its
#    progress (the bars change; the program is stopped and let go on in
#    small steps so that the short run can be seen) with OK disabled and
#    "Przerwij" enabled, and closes by itself at the end. The result file (code page 1250, CR LF) has a line
#    for every part of every parcel: every parcel of the base, the contours
#    and the empty-area name "bez_konturu" are named; the report is offered
#    when it found errors ("Wykryto błędy. Wyświetlić plik z raportem ?",
#    "Tak" shows it in the text window, Escape closes that), else it holds
#    only "Nie wykryto niezgodności sumy powierzchni". No temporary file is
#    left.
# The set closes with its layer files as they were.
# Sourced by scripts/xcheck.

ci_list="Obliczanie przecięcia"
ci_lot="Wybór innej bazy działek"
ci_cross="Przecięcie baz"
ci_selection="Podaj numery punktów lub działek"
# The base list (client area): its list, OK.
ci_list_area="8 8 404 160"
ci_list_ok=(157 230)
# The selection window's OK (90 x 27 at 240, 420 of its client area).
ci_sel_ok=(285 433)
# "Przecięcie baz": its controls (x y w h, client area) in their Tab order
# (the correction's box is enabled: the set's view has a zone), OK the
# default button, and the area of the five bars.
ci_cross_tab=("160 8 194 22" "362 7 90 25" "160 40 194 22" "362 39 90 25" "294 72 60 22" "8 102 346 20"
  "294 130 60 22" "12 296 100 25" "124 296 100 25" "236 296 100 25" "160 8 194 22")
ci_cross_ok="12 296 100 25"
ci_bars="200 166 252 112"
ci_abort="348 296 100 25"

# Enter in the window captioned $1 with a value that is no number: the
# message (screenshot $2) shows and Enter closes it; the window stays and is
# active again.
ci_bad_value() {
  ci_plain_before=$(plain_windows)
  key Return
  wait_for 100 find_plain_box "$ci_plain_before" || fail "Enter with a wrong value in \"$1\" showed no message"
  timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the message cannot be activated"
  sleep 0.3
  check_window_shows "$plain_box" "$2" "the message \"Niepoprawna wartość\" over \"$1\""
  key Return
  wait_for 100 sh -c "! xwininfo -id $plain_box 2>/dev/null | grep -q IsViewable" || fail "Enter left the message open"
  visible "$1" >/dev/null || fail "the window \"$1\" closed with a wrong value"
  take_window "$1" "after the message"
}

# --- 1. and 2. The base list and the contour base ----------------------------------------

ci_bases() {
  local list n
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+d h o
  take_window "$ci_list" "from \"&Obliczanie przecięcia\""
  list=$win
  check_window_shows "$list" ci-list "the base list \"$ci_list\""
  local lx=$wx ly=$wy
  key alt+b
  take_window "$ci_lot" "from \"Wybór innej bazy działek\""
  local chooser=$win
  check_window_shows "$chooser" ci-lot "the chooser \"$ci_lot\""
  key alt+p
  other_window "$ci_lot" "$chooser" "from \"Przeglądaj\""
  key ctrl+a
  type_text "$work/kontury/Dzialki.dat"
  key Return
  wait_for 100 sh -c "[ \"\$(xdotool search --onlyvisible --name '^$ci_lot\$' | wc -l)\" -eq 1 ]" ||
    fail "Enter left the open dialog of \"$ci_lot\" open"
  take_window "$ci_lot" "after the open dialog"
  key alt+z
  key ctrl+a
  type_text x
  ci_bad_value "$ci_lot" ci-lot-bad
  key ctrl+a
  type_text 0
  key alt+o
  type_text "bez konturu"
  shot ci-lot-filled
  key Return
  window_gone "$ci_lot" "Enter in the chooser"
  take_window "$ci_list" "after the chooser"
  [ "$wx $wy" = "$lx $ly" ] || fail "the base list moved"
  shot ci-list-filled
  n=$(window_differ ci-list ci-list-filled $ci_list_area)
  [ "$n" -ge 100 ] || fail "the base list does not show the chosen base ($n pixels changed)"
}

# --- 3. The parcels and the options -----------------------------------------------------

ci_options() {
  timeout 5 xdotool mousemove "$((wx + ci_list_ok[0]))" "$((wy + ci_list_ok[1]))" click 1
  window_gone "$ci_list" "OK in the base list"
  take_window "$ci_selection" "after OK in the base list"
  key alt+b
  sleep 0.5
  timeout 5 xdotool mousemove "$((wx + ci_sel_ok[0]))" "$((wy + ci_sel_ok[1]))" click 1
  window_gone "$ci_selection" "OK in the parcel choice"
  take_window "$ci_cross" "after the parcel choice"
  check_window_shows "$win" ci-cross "the window \"$ci_cross\""
  tab_walk ci-tab "$ci_cross_ok" "${ci_cross_tab[@]}"
  mkdir -p "$work/przeciecie"
  key alt+w
  key ctrl+a
  type_text "$work/przeciecie/PrzBaz.txt"
  key alt+a
  key ctrl+a
  type_text "$work/przeciecie/Raport.txt"
  key alt+l
  key ctrl+a
  type_text 100
  ci_bad_value "$ci_cross" ci-cross-bad
  [ ! -e "$work/przeciecie/PrzBaz.txt" ] || fail "100 passes were run"
}

# --- 4. The run --------------------------------------------------------------------------

# The program let go on for a moment ($1 seconds) and stopped again, so
# that the screen can be taken while the run is between two steps.
ci_step() {
  kill -CONT "$program_pid" 2>/dev/null || true
  sleep "$1"
  kill -STOP "$program_pid" 2>/dev/null || true
}
ci_resume() { kill -CONT "$program_pid" 2>/dev/null || true; }

ci_run() {
  local result="$work/przeciecie/PrzBaz.txt" report="$work/przeciecie/Raport.txt" i n progress=0 lots _
  key alt+l
  key ctrl+a
  type_text 99
  shot ci-before-run
  ci_plain_before=$(plain_windows)
  # The run is short: the program is stopped right after Enter and let go
  # on in small steps until a screenshot shows the bars moved.
  timeout 10 xdotool key Return
  kill -STOP "$program_pid" 2>/dev/null || true
  for i in $(seq 400); do
    if ! visible "$ci_cross" >/dev/null; then
      ci_resume
      fail "the window \"$ci_cross\" closed before it showed its progress"
    fi
    shot ci-progress
    n=$(window_differ ci-before-run ci-progress $ci_bars)
    if [ "$n" -ge 50 ]; then
      progress=$i
      break
    fi
    ci_step 0.02
  done
  ci_resume
  [ "$progress" -gt 0 ] || fail "the window \"$ci_cross\" showed no progress"
  n=$(control_differ ci-before-run ci-progress $ci_abort)
  [ "$n" -ge 20 ] || fail "\"Przerwij\" was not enabled during the run ($n pixels changed)"
  n=$(control_differ ci-before-run ci-progress $ci_cross_ok)
  [ "$n" -ge 20 ] || fail "OK was not disabled during the run ($n pixels changed)"
  # The end: the window closes by itself, after the report's question when
  # the run found errors.
  for _ in $(seq 600); do
    find_plain_box "$ci_plain_before" && break
    no_window "$ci_cross" && break
    sleep 0.1
  done
  if [ -n "$plain_box" ]; then
    timeout 10 xdotool windowactivate --sync "$plain_box" || fail "the report's question cannot be activated"
    sleep 0.3
    check_window_shows "$plain_box" ci-errors "the question \"Wykryto błędy. Wyświetlić plik z raportem ?\""
    key Return
    take_window "Raport.txt" "after \"Tak\" to the report's question"
    check_window_shows "$win" ci-report "the report in the text window"
    key Escape
    window_gone "Raport.txt" "Escape in the text window"
    window_gone "$ci_cross" "the end of the run"
    [ -s "$report" ] || fail "the run found errors but wrote no report"
  else
    window_gone "$ci_cross" "the end of the run"
    [ "$(iconv -f CP1250 -t UTF-8 "$report" | tr -d '\r')" = "Nie wykryto niezgodności sumy powierzchni" ] ||
      fail "the report of a run that asked nothing is not the line of no errors: $(head -n3 "$report")"
  fi
  no_window Błąd || fail "the intersection ended with \"Błąd\""
  # The result: CP1250 with CR LF, every parcel of the base named, parts
  # covered by contours (numbered as the contour base's, "/" with their
  # land code) and parts left as "bez_konturu".
  [ -s "$result" ] || fail "the intersection wrote no result $result"
  [ "$(grep -c $'\r$' "$result")" -eq "$(wc -l <"$result")" ] || fail "the result's lines do not end with CR LF"
  lots=$(sed -n 's/.*dzialki: \([0-9]*\) active and.*/\1/p' "$scratch/mkexamples-intersection.log")
  n=$(tr -d '\r' <"$result" | awk '{ print $1 }' | sort -u | wc -l)
  [ -n "$lots" ] && [ "$n" -eq "$lots" ] || fail "the result names $n parcels, the base has $lots active parcels"
  grep -q ' bez_konturu ' "$result" || fail "no part of the result is left uncovered (\"bez_konturu\")"
  n=$(tr -d '\r' <"$result" | awk '$2 ~ /^0012-[0-9]+\/[^ ]+$/' | wc -l)
  [ "$n" -ge 1 ] || fail "no part of the result is covered by a contour: $(head -n3 "$result")"
  # (The toolkit keeps its runtime folder there too.)
  ! compgen -G "$scratch/ci-tmp/prz*" >/dev/null ||
    fail "the intersection left temporary files: $(ls "$scratch/ci-tmp")"
}

check_intersection() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the intersection is left out"; return 0; }
  # The run's temporary files in a folder of their own.
  mkdir -p "$scratch/ci-tmp"
  local tmp=${TMPDIR-unset}
  export TMPDIR="$scratch/ci-tmp"
  open_fresh_set intersection
  if [ "$tmp" = unset ]; then unset TMPDIR; else export TMPDIR="$tmp"; fi
  map_origin
  ci_bases
  ci_options
  ci_run
  [ -z "${XCHECK_KEEP:-}" ] ||
    { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/ci-*.png "$work/przeciecie"/* "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the intersection"
}
extra_checks+=(check_intersection)
