# The survey-document window on a fresh example set, by keyboard and mouse.
# "Pokaż aktywny &operat" (Alt+M, L, O) shows the toolbar with the panel
# of the active document. "&Operaty" of "&Mapa" (Alt+M, O) opens the window
# "Operaty" on the first kind with the focus in the list; Insert opens
# "Dodawanie operatu ewidencyjnego", where "ZM 5 2001", Tab, "Pomiar" and
# Enter (OK) add the document, which then shows in the list. A click on
# "Uaktywnij" makes it the active document: the window's label and the
# frame's panel change at once. A click on "Eksport" opens "Eksport
# operatów" (every kind ticked); a click in its file box, the box emptied
# and a file name typed, Enter (OK) writes the document list there (the
# example set's documents and the new one), beginning with the block lines
# of the first kind. Escape closes
# "Operaty", and the set closes with its layer files as they were.
# Sourced by scripts/xcheck.

operats_add="Dodawanie operatu ewidencyjnego"
operats_export="Eksport operatów"
# The top docks of the frame, where the toolbars stand.
operats_docks=(0 30 1000 130)

# Waits for the window captioned $1 (opened by $2), activates it and checks
# that it shows (screenshot $3); the window in $win, its corner in wx, wy.
operats_window() {
  take_window "$1" "$2"
  check_window_shows "$win" "$3" "the window \"$1\""
}
# Waits until the window captioned $1 has gone ($2: what closed it).
operats_gone() {
  wait_for 100 no_window "$1" || fail "$2 left the window \"$1\" open"
  sleep 0.3
}
operats_click() {
  timeout 5 xdotool mousemove "$((wx + $1))" "$((wy + $2))" click 1
  sleep 0.5
}

check_operats() {
  local operats_file="$scratch/operaty-eksport.txt" n line
  open_fresh_set operats
  map_origin

  # The toolbar with the panel "ActiveOperat".
  mouse_to 1000 20
  settled operats-nobar
  key alt+m l o
  mouse_to 1000 20
  settled operats-bar
  n=$(differ operats-nobar operats-bar "${operats_docks[@]}")
  [ "$n" -ge 200 ] || fail "\"Pokaż aktywny operat\" showed no toolbar ($n pixels changed in the docks)"

  # The window, and a document added by Insert.
  key alt+m o
  operats_window Operaty "\"&Operaty\" of \"Mapa\"" operats-window
  shot operats-empty
  key Insert
  operats_window "$operats_add" "Insert in the list" operats-addwindow
  type_text "ZM 5 2001"
  key Tab
  type_text "Pomiar"
  key Return
  operats_gone "$operats_add" "Enter"
  take_window Operaty "after the document was added"
  shot operats-added
  n=$(window_differ operats-empty operats-added 8 82 524 22)
  [ "$n" -ge 50 ] || fail "the added document does not show in the list ($n pixels changed in its row)"

  # "Uaktywnij": the label and the frame's panel.
  operats_click 588 152
  shot operats-active
  n=$(window_differ operats-added operats-active 100 8 300 20)
  [ "$n" -ge 30 ] || fail "\"Uaktywnij\" left the label of the active document as it was ($n pixels changed)"
  n=$(differ operats-added operats-active "${operats_docks[@]}")
  [ "$n" -ge 30 ] || fail "\"Uaktywnij\" left the panel \"ActiveOperat\" as it was ($n pixels changed in the docks)"

  # "Eksport" to a file of the scratch folder.
  rm -f "$operats_file"
  operats_click 588 264
  operats_window "$operats_export" "\"Eksport\"" operats-exportwindow
  operats_click 136 175
  key ctrl+a BackSpace
  type_text "$operats_file"
  key Return
  operats_gone "$operats_export" "Enter"
  wait_for 50 test -s "$operats_file" || fail "the export wrote no $operats_file"
  [ "$(head -n3 "$operats_file" | tr -d '\r' | tr '\n' '|')" = "****|Operaty ewidencyjne|**|" ] ||
    fail "the export file does not begin with the first kind's block: $(head -c 200 "$operats_file" | tr '\r\n' '|^')"
  line=$(printf '              "ZM 5 2001" "Pomiar" ""\r')
  grep -qxF -- "$line" "$operats_file" || fail "the export file lacks the added document's line"
  [ "$(grep -c $'\r$' "$operats_file")" -eq "$(wc -l <"$operats_file")" ] ||
    fail "the export's lines do not all end in CR LF"

  take_window Operaty "after the export"
  key Escape
  operats_gone Operaty "Escape"
  close_set_unchanged "the survey-document window"
}
extra_checks+=(check_operats)
