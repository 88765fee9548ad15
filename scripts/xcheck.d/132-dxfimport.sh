# The DXF import of the document window's "&Warstwy" menu on a fresh example
# set, by the keys and the mouse, a screenshot region checked after each
# step. The DXF file comes from an independent writer (ezdxf): four lines on
# the DXF layer "RZEKA" across the empty strip west of the map, a text and
# an INSERT of the block "STUDNIA" on the DXF layer "OPISY".
# "Import z formatu &DXF" (Alt+W, I, D) opens "Import warstw z formatu
# DXF"; the catalogue "Sytuacja" checked in the list (Space) and the file
# typed (Alt+N). "Twórz" of the symbols opens "Transkrypcja symboli": a
# double click on "HYDRANT" in the program's symbols writes it beside
# "STUDNIA", OK keeps it as the temporary settings. "Twórz" of the layers
# opens "Przypisywanie warstw": the row "RZEKA" (kept out, "-", as the
# program has no such layer) clicked and "UZBROJ" double-clicked in the
# layer tree; OK keeps it. Enter runs the import: the lines show on the map
# where the file has them, UZBROJ's layer file holds them, OPISY's the text
# and the symbol "HYDRANT", and no other layer file changed. The set closes
# and the program ends with 0.
# Sourced by scripts/xcheck.

di_set=dxfimport
di_files="$scratch/di-files"
# (Names of their own: the helpers called below loop over "file".)
di_dxf="$di_files/rzeka.dxf"
# The DXF points of the lines (DXF X east, DXF Y north): the map's X is
# their second number, its Y their first.
di_points="5823250,5601850 5823400,5601700 5823250,5601550 5823400,5601400 5823250,5601300"

# A click ($3 clicks) at the point $1, $2 of the window $win's client area.
di_click() {
  timeout 5 xdotool mousemove --window "$win" "$1" "$2" click --repeat "${3:-1}" --delay 120 1
  sleep 0.3
}

# Waits up to 5 s for the region x $3, y $4, $5 wide, $6 high of the window
# $win to differ in at least $7 pixels from the screenshot $1; the last
# screenshot is $2, and $n the pixels counted.
di_changed() {
  local _
  for _ in $(seq 20); do
    shot "$2"
    n=$(window_differ "$1" "$2" "$3" "$4" "$5" "$6")
    [ "$n" -ge "$7" ] && return 0
    sleep 0.25
  done
  return 1
}

# How many times the text $1 is stored in the file $2.
di_occurrences() { { grep -a -o -F "$1" "$2" || true; } | wc -l; }

check_dxf_import() {
  local n lines opisy hydrants texts expected
  mkdir -p "$di_files"
  /usr/bin/python3 - "$di_dxf" "$di_points" <<'PY' || fail "ezdxf (python3-ezdxf) wrote no DXF file"
import sys, ezdxf
doc = ezdxf.new("R12")
msp = doc.modelspace()
doc.layers.new("RZEKA")
doc.layers.new("OPISY")
doc.blocks.new("STUDNIA").add_circle((0, 0), 1.0)
points = [tuple(map(float, p.split(","))) for p in sys.argv[2].split()]
for a, b in zip(points, points[1:]):
    msp.add_line(a, b, dxfattribs={"layer": "RZEKA"})
msp.add_text("RZEKA", dxfattribs={"layer": "OPISY", "height": 5.0, "insert": (5823300, 5601250)})
msp.add_blockref("STUDNIA", (5823350, 5601800), dxfattribs={"layer": "OPISY"})
doc.saveas(sys.argv[1])
PY
  open_fresh_set "$di_set"
  opisy="$scratch/$di_set/mapa/sytuacja/OPISY---.--t"
  hydrants=$(di_occurrences HYDRANT "$opisy")
  texts=$(di_occurrences RZEKA "$opisy")
  map_origin
  mouse_to 1000 20
  settled di-before

  activate_frame
  key alt+w i d
  take_window "Import warstw z formatu DXF" "from Alt+W, I, D"
  check_window_shows "$win" di-window "the DXF import window"
  # The list has the focus: "Sytuacja" checked.
  key Home Down space
  key alt+n ctrl+a
  type_text "$di_dxf"
  shot di-named
  n=$(window_differ di-window di-named 8 26 220 60)
  [ "$n" -ge 20 ] || fail "Space checked no catalogue in the DXF import window ($n pixels)"
  n=$(window_differ di-window di-named 244 26 320 21)
  [ "$n" -ge 30 ] || fail "the DXF file typed after Alt+N does not show in its field ($n pixels)"

  # The symbols: "HYDRANT" for the file's block "STUDNIA".
  di_click 622 136
  take_window "Transkrypcja symboli" "from \"Twórz\" of the symbols"
  check_window_shows "$win" di-symbols "the symbol transcription window"
  di_click 420 85 2
  di_changed di-symbols di-symbol-chosen 199 32 139 23 20 ||
    fail "a double click on a symbol of the list wrote no name into the table ($n pixels)"
  key Return
  window_gone "Transkrypcja symboli" "Enter"
  take_window "Import warstw z formatu DXF" "after the symbol transcription"
  shot di-symbols-kept
  n=$(window_differ di-named di-symbols-kept 244 126 186 21)
  [ "$n" -ge 30 ] || fail "the symbol transcription's field does not show the temporary settings ($n pixels)"

  # The layers: the row "RZEKA" given UZBROJ from the tree.
  di_click 622 86
  take_window "Przypisywanie warstw" "from \"Twórz\" of the layers"
  check_window_shows "$win" di-layers "the layer assignment window"
  di_click 300 67
  # "Sytuacja" opened in the tree by its arrow.
  di_click 464 66
  di_changed di-layers di-tree 446 80 240 120 300 || fail "the catalogue \"Sytuacja\" did not open in the tree ($n pixels)"
  di_click 580 156 2
  di_changed di-tree di-layer-chosen 249 56 119 23 20 ||
    fail "a double click on the layer UZBROJ in the tree changed no row of the table ($n pixels)"
  key Return
  window_gone "Przypisywanie warstw" "Enter"
  take_window "Import warstw z formatu DXF" "after the layer assignment"
  shot di-layers-kept
  n=$(window_differ di-symbols-kept di-layers-kept 244 76 186 21)
  [ "$n" -ge 30 ] || fail "the layer description's field does not show the temporary settings ($n pixels)"

  # The import, Enter from the file's field ("Twórz" has the focus).
  key alt+n Return
  window_gone "Import warstw z formatu DXF" "Enter"
  # No survey document is active: the import asks for one, closed with none.
  if wait_for 50 visible Operaty; then
    take_window Operaty "for the import's survey document"
    key Escape
    window_gone Operaty "Escape"
  fi
  activate_frame
  mouse_to 1000 20
  settled di-imported
  # The lines lie in the strip west of the map (some 270 pixels), the rest
  # of the map is as before.
  n=$(differ di-before di-imported 40 100 240 560)
  [ "$n" -ge 150 ] || fail "the imported lines do not show on the map ($n pixels changed)"
  n=$(differ di-before di-imported 300 20 700 680)
  [ "$n" -le 100 ] || fail "the DXF import changed the map beside its lines ($n pixels)"

  # What the layer files hold.
  lines=$("$builder" --lines "$scratch/$di_set/mapa/sytuacja/UZBROJ--.--l" | awk '{ print $3, $4, $5, $6 }')
  expected=$(awk -v points="$di_points" 'BEGIN {
    n = split(points, p, " ")
    for (i = 1; i < n; i++) { split(p[i], a, ","); split(p[i + 1], b, ","); print a[2], a[1], b[2], b[1] } }')
  while read -r n; do
    has -F -x "$n" <<<"$lines" || fail "UZBROJ has no line $n from the DXF file"
  done <<<"$expected"
  [ "$(di_occurrences HYDRANT "$opisy")" -eq $((hydrants + 1)) ] ||
    fail "OPISY got no symbol \"HYDRANT\" for the block \"STUDNIA\""
  [ "$(di_occurrences RZEKA "$opisy")" -eq $((texts + 1)) ] || fail "OPISY got no text \"RZEKA\""
  [ "$(layer_sums "$scratch/$di_set" | grep -v -e UZBROJ -e OPISY)" = "$(grep -v -e UZBROJ -e OPISY <<<"$original")" ] ||
    fail "the DXF import changed other layer files than UZBROJ's and OPISY's"

  # The imported elements are in the files already: a save question, if
  # one comes, is answered "Nie".
  key alt+b z
  if wait_for 20 visible "Potwierdź"; then
    key alt+n
    window_gone "Potwierdź" "\"Nie\""
  fi
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the DXF import"
  "$builder" --lines "$scratch/$di_set/mapa/sytuacja/UZBROJ--.--l" | has -F " 5601850 5823250 5601700 5823400" ||
    fail "the imported lines are gone from UZBROJ after closing the set"
  echo "xcheck: the DXF import put 4 lines into UZBROJ and a text and a symbol into OPISY"
  work="$scratch/work"
}
extra_checks+=(check_dxf_import)
