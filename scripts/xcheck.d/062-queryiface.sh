# A query interface run from the program, by the mouse and the keyboard: a
# fresh example set whose profile names the tests' interface program
# (interfaces_fakeinterf beside the program) as a layer-text interface;
# "Pokaż listwę &interfejsów" (Alt+M, L, I) shows the toolbar "Interfejsy
# pytające" in a row of its own; the right button on Inter opens the
# picking menu, whose "Obszar" (Down, Down, Enter: the neighbours' mode is
# hidden for texts) presses Inter and shows the area picture; two corners
# of a rectangle over the map pick its texts; InterFinish runs the program
# on them, and its answer opens the window "Informacja". Its "&Ustawienia"
# (Alt+U) opens "Ustawienia drukowania" (check_print_setup), and its
# "&Drukuj" (Alt+D) prints the answer to a PDF file named in "Zapisz wydruk
# jako" (check_answer_printout); Alt+F4 closes the window. Both buttons are
# up again (Inter keeps the area picture), and the set's files are as they
# were. The program sees no print server, so its printer is a PDF file.
# Skipped when the build has no test programs.
# Sourced by scripts/xcheck.

# The controls of "Ustawienia drukowania" in its client area: x y width height.
declare -A print_setup_rects=(
  [Title]="70 6 314 21" [Info]="18 54 164 20" [All]="18 78 164 20"
  [SepLine]="206 54 170 20" [SepEmptyLine]="206 78 170 20" [SepNone]="206 102 170 20"
  [SeparateInter]="8 136 376 20" [KeepTogether]="8 160 376 20" [NumberPages]="8 188 376 20"
  [PageText]="230 212 154 21" [Margin]="90 242 60 21"
  [Button1]="8 292 90 25" [OkBtn]="214 292 80 25" [CancelBtn]="304 292 80 25"
)

# Opens "Ustawienia drukowania" from the answer window $1 with Alt+U; the
# window's client corner in sx, sy.
open_print_setup() {
  local setup info
  timeout 10 xdotool windowactivate --sync "$1" || fail "the answer window cannot be activated"
  sleep 0.3
  key alt+u
  wait_for 100 visible "Ustawienia drukowania" ||
    fail "Alt+U in the answer window did not open \"Ustawienia drukowania\""
  setup=$(visible "Ustawienia drukowania" | head -n1)
  timeout 10 xdotool windowactivate --sync "$setup" || fail "\"Ustawienia drukowania\" cannot be activated"
  sleep 0.5
  info=$(timeout 5 xwininfo -id "$setup") || fail "\"Ustawienia drukowania\" cannot be measured"
  sx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  sy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
}
# How many pixels differ between the screenshots $1 and $2 over the control
# $3 of "Ustawienia drukowania", taken 3 pixels wider on every side for its
# focus frame; "all" is the whole client area.
setup_differ() {
  local x y w h
  if [ "$3" = all ]; then
    set -- "$1" "$2" 0 0 392 330
  else
    read -r x y w h <<<"${print_setup_rects[$3]}"
    set -- "$1" "$2" $((x - 3)) $((y - 3)) $((w + 6)) $((h + 6))
  fi
  region_differ "$1" "$2" "${5}x${6}+$((sx + $3))+$((sy + $4))"
}
no_print_setup() { ! xdotool search --onlyvisible --name '^Ustawienia drukowania$' >/dev/null; }

# "Ustawienia drukowania" from the keyboard. Alt+C ("&całość") prints every
# block, which enables the separators and the page options, and puts the
# focus on "całość"; from there Tab goes round the controls as they stand
# on the screen, top to bottom, left to right, stopping in a group of
# options at the chosen one ("pustą linią" by default): each Tab changes
# the control it leaves and the one it reaches (and "OK", the default
# button) and nothing else. Escape closes the window. Opened again, an
# uneven margin ("1,5") and Enter ("OK") keep it open with no message and
# the focus on "&Margines:", where 15 replaces it; a title ("&Tytuł:") and
# Enter close it.
check_print_setup() {
  local answer=$1 order prev next i n in_next in_prev in_ok total outside w windows
  mouse_to 1000 300
  open_print_setup "$answer"
  check_window_shows "$(visible "Ustawienia drukowania" | head -n1)" setup-opened "\"Ustawienia drukowania\""
  key alt+c
  sleep 0.5
  shot setup-0
  n=$(setup_differ setup-opened setup-0 SepNone)
  [ "$n" -ge 20 ] || fail "Alt+C (\"całość\") did not enable the separators ($n pixels)"
  order=(All SepEmptyLine SeparateInter KeepTogether NumberPages PageText Margin Button1 OkBtn CancelBtn Title All)
  for ((i = 1; i < ${#order[@]}; i++)); do
    prev=${order[i - 1]}
    next=${order[i]}
    key Tab
    sleep 0.3
    shot "setup-$i"
    in_next=$(setup_differ "setup-$((i - 1))" "setup-$i" "$next")
    in_prev=$(setup_differ "setup-$((i - 1))" "setup-$i" "$prev")
    in_ok=0
    [ "$prev" != OkBtn ] && [ "$next" != OkBtn ] && in_ok=$(setup_differ "setup-$((i - 1))" "setup-$i" OkBtn)
    total=$(setup_differ "setup-$((i - 1))" "setup-$i" all)
    outside=$((total - in_next - in_prev - in_ok))
    # "OK", the default button, wears the focus frame already: the Tab to it
    # shows as the frame leaving the control before.
    if [ "$next" = OkBtn ]; then
      [ "$in_prev" -ge 20 ] || fail "Tab from $prev did not leave it ($in_prev pixels changed there)"
    else
      [ "$in_next" -ge 20 ] || fail "Tab from $prev did not reach $next ($in_next pixels changed there)"
    fi
    [ "$outside" -le 10 ] || fail "Tab from $prev to $next changed $outside pixels elsewhere in the window"
  done
  key Escape
  wait_for 100 no_print_setup || fail "Escape left \"Ustawienia drukowania\" open"

  open_print_setup "$answer"
  key alt+m ctrl+a
  type_text "1,5"
  windows=$(timeout 5 xdotool search --onlyvisible --name . 2>/dev/null | sort)
  key Return
  sleep 1
  visible "Ustawienia drukowania" >/dev/null || fail "\"OK\" with the margin \"1,5\" closed \"Ustawienia drukowania\""
  for w in $(comm -13 <(echo "$windows") <(timeout 5 xdotool search --onlyvisible --name . 2>/dev/null | sort)); do
    fail "the margin \"1,5\" brought up the window \"$(timeout 5 xdotool getwindowname "$w")\""
  done
  key ctrl+a
  type_text 15
  key alt+t ctrl+a
  type_text "Wydruk odpowiedzi 62"
  key Return
  wait_for 100 no_print_setup || fail "\"OK\" with the margin 15 left \"Ustawienia drukowania\" open"
  ended "$program_pid" && fail "the program ended with \"Ustawienia drukowania\""
  return 0
}

# "&Drukuj" (Alt+D) in the answer window $1: with no printer the program
# asks for the PDF file ("Zapisz wydruk jako"); the file is complete, its
# document title is the job's, and its text holds the title and page number
# set, and every line of the program's answer (those of plain ASCII without
# marks; the blanks left aside), 15 mm from the page's left edge.
check_answer_printout() {
  local pdf="$scratch/odpowiedz.pdf" text lines line x save
  timeout 10 xdotool windowactivate --sync "$1" || fail "the answer window cannot be activated"
  sleep 0.3
  key alt+d
  wait_for 100 visible "Zapisz wydruk jako" || fail "\"Drukuj\" did not ask for the PDF file"
  save=$(visible "Zapisz wydruk jako" | head -n1)
  timeout 10 xdotool windowactivate --sync "$save" || fail "\"Zapisz wydruk jako\" cannot be activated"
  sleep 0.5
  type_text "$pdf"
  sleep 0.3
  key Return
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Zapisz wydruk jako\$'" ||
    fail "Enter left \"Zapisz wydruk jako\" open"
  wait_for 150 test -s "$pdf" || fail "\"Drukuj\" wrote no $pdf"
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Drukowanie\\.\\.\\.\$'" ||
    fail "the printing window stays"
  visible Błąd >/dev/null && fail "printing the answer ended with \"Błąd\""
  timeout 20 pdfinfo "$pdf" >"$scratch/odpowiedz.info" 2>&1 ||
    fail "$pdf is no PDF file: $(cat "$scratch/odpowiedz.info")"
  grep -q '^Title: *Wydruk interfejsów$' "$scratch/odpowiedz.info" ||
    fail "the printout is not titled \"Wydruk interfejsów\": $(grep '^Title' "$scratch/odpowiedz.info")"
  text=$(timeout 20 pdftotext "$pdf" - 2>/dev/null | tr -d ' \n\f') || fail "no text in $pdf"
  [[ "$text" == *Wydrukodpowiedzi62* ]] || fail "the printout lacks the title \"Wydruk odpowiedzi 62\": $text"
  [[ "$text" == *Strona1* ]] || fail "the printout lacks the page number \"Strona 1\": $text"
  lines=$(tr -d '\r' <"$scratch/fakeinterf-answer" | sed -n '/^1 Odpowiedz$/,/^\*\*$/p' | sed '1d;$d' |
    LC_ALL=C grep -v '[^ -}]' | tr -d ' ' | grep . || true)
  [ -n "$lines" ] || fail "the answer holds no line to look for: $(tr -d '\r' <"$scratch/fakeinterf-answer")"
  while IFS= read -r line; do
    [[ "$text" == *"$line"* ]] || fail "the printout lacks the answer's line \"$line\": $text"
  done <<<"$lines"
  # The leftmost word below the title: 15 mm = 42.5 points.
  x=$(timeout 20 pdftotext -bbox "$pdf" - 2>/dev/null |
    sed -n 's/.*<word xMin="\([0-9.]*\)" yMin="\([0-9.]*\)"[^>]*>\([^<]*\)<.*/\2 \1 \3/p' |
    awk '$3 == "odpowiedzi" { below = $1 + 2 } below && $1 > below && (x == "" || $2 < x) { x = $2 } END { print x }')
  awk -v x="${x:-0}" 'BEGIN { exit !(x >= 40 && x <= 46) }' ||
    fail "the answer is printed at $x points, not 15 mm from the edge"
  return 0
}

check_query_interface() {
  local fake n y top="" answer log="$scratch/fakeinterf.log"
  fake="$(dirname "$program")/interfaces_fakeinterf"
  if [ ! -x "$fake" ]; then
    echo "xcheck: no $fake, the query interface is not checked"
    return 0
  fi
  export FAKEINTERF_LOG="$log" FAKEINTERF_ANSWER_COPY="$scratch/fakeinterf-answer" CUPS_SERVER="$scratch/no-cups"
  open_fresh_set queryset $'[Interfejsy pytaj\xb9ce]\r\n1=3,Opisy,'"$fake"$',1,1,Courier New,10,238,,-1\r\n'
  unset FAKEINTERF_LOG FAKEINTERF_ANSWER_COPY CUPS_SERVER
  show_interface_toolbar query
  n=$(colours query-toolbar "200x20+$((ox + 0))+$((oy + top + 2))")
  [ "$n" -ge 3 ] || fail "the toolbar \"Interfejsy pytające\" shows no buttons ($n colours)"

  # The picking menu on Inter, "Obszar" chosen: Inter down with its area picture.
  timeout 5 xdotool mousemove --window "$map" 26 $((top + 12)) click 3
  sleep 0.7
  shot query-menu
  n=$(differ query-toolbar query-menu 20 $((top + 20)) 200 80)
  [ "$n" -ge 300 ] || fail "the right button on Inter opened no picking menu ($n pixels)"
  key Down Down Return
  mouse_to 1000 300
  settled query-area
  n=$(differ query-toolbar query-area 12 $((top + 2)) 30 20)
  [ "$n" -ge 10 ] || fail "\"Obszar\" did not press Inter with the area picture ($n pixels)"

  # A rectangle over the middle of the map, then InterFinish.
  click_at 300 200
  click_at 650 520
  timeout 5 xdotool mousemove --window "$map" 44 $((top + 12)) click 1
  sleep 0.4
  answer_window query "$log"
  check_print_setup "$answer"
  check_answer_printout "$answer"
  timeout 10 xdotool windowactivate --sync "$answer" || fail "the answer window cannot be activated after printing"
  sleep 0.3
  key alt+F4
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Informacja\$'" || fail "Alt+F4 left the answer window open"

  # Both buttons up again, Inter still with the area picture.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 300
  settled query-after
  n=$(differ query-toolbar query-after 36 "$top" 22 24)
  [ "$n" -le 5 ] || fail "InterFinish stayed down after the run ($n pixels)"
  n=$(differ query-area query-after 10 "$top" 24 24)
  [ "$n" -ge 20 ] || fail "Inter stayed down after the run ($n pixels)"

  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the query interface"
  [ "$(layer_sums "$work")" = "$original" ] ||
    fail "the layer files changed although nothing was edited"
  work="$scratch/work"
}
extra_checks+=(check_query_interface)
