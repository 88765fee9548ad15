# Blocks on a fresh example set, from the keyboard (the mouse where the map
# is pointed, a handle dragged or a block button pressed): the activity
# menu's first item makes a line sublayer active and "&Linia" draws a T of
# two lines; "Pokaż listwę" of "Operacje &blokowe" (Alt+W, B, Up) shows the
# block toolbar, whose "NB" makes a new block; "Dodaj &obszar" (Alt+W, B, O)
# and a rectangle over the T put both lines into the block, which shows
# highlighted; "&Punkt charakterystyczny" (Alt+W, B, P) sets the origin at
# the T's middle and the rotation handle at its right end; "&Modyfikacja
# pozycji" (Alt+W, E, M) starts the block change tool: the inside grabbed
# and dropped moves the T by its origin, the rotation handle dropped above
# the origin turns it; Escape ends the tool and "&Cofnij" (Alt+W, E, C)
# puts the T back in one step; "Modyfikacja &węzła" (Alt+W, E, W) drags the
# T's left end; "Połą&cz" (Alt+W, B, C) and "Topologia" (Alt+W, B, Up, Up)
# open their windows, which Escape closes. Closing the set with "Nie" to the
# save question leaves the layer files as they were.
# Sourced by scripts/xcheck.

# Opens the window captioned $1 from the keys $3..., checks that it shows
# (screenshot $2) and closes it with Escape.
block_window() {
  local caption=$1 name=$2
  shift 2
  key "$@"
  escape_window "$caption" "$name"
  sleep 0.3
}

check_blocks() {
  local original n
  open_fresh_set blockset

  # A T: a bar from (300, 300) to (500, 300) and a stem down from its middle.
  activate_line_sublayer
  draw_line 300 300 500 300
  draw_line 400 300 400 380
  mouse_to 1000 300

  # The block toolbar, and a new block from its "NB".
  key alt+w b Up Return
  mouse_to 1000 300
  settled blocks-toolbar
  n=$(colours blocks-toolbar "110x18+$((ox + 880))+$((oy + 22))")
  [ "$n" -ge 3 ] || fail "\"Pokaż listwę\" of the block menu showed no block toolbar ($n colours)"
  click_at 820 31
  mouse_to 1000 300
  settled blocks-drawn

  # Both lines into the block by a rectangle: highlighted.
  key alt+w b o
  sleep 0.3
  click_at 280 280
  click_at 520 400
  mouse_to 1000 300
  settled blocks-added
  n=$(differ blocks-drawn blocks-added 290 290 220 100)
  [ "$n" -ge 60 ] || fail "\"Dodaj obszar\" left the T unhighlighted ($n pixels)"

  # The origin at the middle, the rotation handle at the bar's right end.
  key alt+w b p
  sleep 0.3
  click_at 500 300
  click_at 400 300
  key Escape
  mouse_to 1000 300
  settled blocks-origin

  # Moved by its origin, then turned by its handle, in one tool.
  key alt+w e m
  sleep 0.3
  click_at 450 340
  mouse_to 400 330
  click_at 400 360
  mouse_to 1000 300
  settled blocks-moved
  n=$(differ blocks-origin blocks-moved 290 290 220 160)
  [ "$n" -ge 60 ] || fail "the T did not move with its origin ($n pixels)"
  n=$(differ blocks-origin blocks-moved 290 395 220 50)
  [ "$n" -ge 10 ] || fail "the moved T's stem does not show below its old end ($n pixels)"
  mouse_to 500 360
  click_at 500 360
  mouse_to 430 300
  click_at 400 260
  mouse_to 1000 300
  settled blocks-turned
  n=$(differ blocks-moved blocks-turned 290 240 220 220)
  [ "$n" -ge 60 ] || fail "the rotation handle did not turn the T ($n pixels)"
  key Escape
  key alt+w e c
  mouse_to 1000 300
  settled blocks-undone
  n=$(differ blocks-origin blocks-undone 250 200 300 260)
  [ "$n" -le 20 ] || fail "one \"Cofnij\" did not put the T back ($n pixels)"

  # The bar's left end dragged as a node.
  key alt+w e w
  sleep 0.3
  click_at 301 300
  mouse_to 300 260
  click_at 300 240
  key Escape
  mouse_to 1000 300
  settled blocks-node
  n=$(differ blocks-undone blocks-node 280 230 40 20)
  [ "$n" -ge 5 ] || fail "\"Modyfikacja węzła\" did not move the bar's end ($n pixels)"

  # The join and topology windows, closed with Escape.
  block_window "Połącz łamaną" blocks-join alt+w b c
  block_window "Topologia" blocks-topology alt+w b Up Up Return

  # Closed without saving: the layer files as they were.
  close_unsaved "the blocks"
}
extra_checks+=(check_blocks)
