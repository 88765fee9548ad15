# A layer plug-in in the plug-in folder beside the program, from the
# keyboard: the tests' plug-in "layers" (layerplugins/layers.so beside the
# program) copied into the folder "plugins" beside the program's copy gets
# its item "Wtyczka &testowa" under the document's "&Warstwy"; Alt+W, T
# activates it and its layers draw their magenta figure over the map; Alt+W,
# T then opens its submenu (its items show beside the menu) and P ("&Punkt")
# starts its point tool, whose click the plug-in marks with a cross at the
# point; Escape ends the tool; Alt+W, T, Up ("Zamknij", last) takes its
# layers away and the figure goes. Nothing is written; the plug-in folder is
# removed again. Skipped when the build has no test plug-ins.
# Sourced by scripts/xcheck.

# How many pixels of the plug-in's colour (magenta) the screenshot $1 shows
# in the region of the frame at x $2, y $3, $4 wide and $5 high (the white
# of the map's background made black first, so that only magenta counts).
plugin_magenta() {
  timeout 20 convert "$scratch/$1.png" -crop "${4}x${5}+$((ox + $2))+$((oy + $3))" +repage \
    -fuzz 4% -fill black -opaque white -fill white -opaque '#FF00FF' -fill black +opaque white \
    -format '%[fx:int(mean*w*h+0.5)]' \
    info: 2>/dev/null || echo 0
}

check_layer_plugin() {
  local plugin folder n before
  plugin="$(dirname "$program")/layerplugins/layers.so"
  if [ ! -f "$plugin" ]; then
    echo "xcheck: no $plugin, the layer plug-in is not checked"
    return 0
  fi
  folder="$scratch/bin/plugins"
  mkdir -p "$folder"
  cp "$plugin" "$folder/layers.so"
  open_fresh_set pluginset
  mouse_to 1000 20
  settled plugin-before
  before=$(plugin_magenta plugin-before 0 60 1000 640)

  # Its item under "&Warstwy" activates it: the figure shows.
  key alt+w
  sleep 0.7
  shot plugin-menu
  key t
  mouse_to 1000 20
  settled plugin-drawn
  n=$(plugin_magenta plugin-drawn 0 60 1000 640)
  [ "$n" -ge $((before + 300)) ] ||
    fail "\"Wtyczka testowa\" under \"Warstwy\" drew no figure ($before magenta pixels before, $n after)"
  n=$(differ plugin-before plugin-menu 0 20 500 600)
  [ "$n" -ge 1000 ] || fail "Alt+W showed no menu \"Warstwy\" ($n pixels)"

  # Its submenu, and its point tool from it.
  key alt+w
  sleep 0.5
  shot plugin-menu-active
  key t
  sleep 0.7
  shot plugin-submenu
  n=$(differ plugin-menu-active plugin-submenu 0 20 1000 640)
  [ "$n" -ge 300 ] || fail "the plug-in's item opened no submenu ($n pixels)"
  key p
  sleep 0.5
  mouse_to 1000 20
  settled plugin-tool
  click_at 420 330
  mouse_to 1000 20
  settled plugin-point
  n=$(plugin_magenta plugin-point $(around 420 330 12))
  [ "$n" -ge 8 ] || fail "the plug-in's point tool left no mark at the point ($n magenta pixels)"
  key Escape
  sleep 0.3

  # "Zamknij", the last item of its submenu: the figure goes.
  key alt+w
  sleep 0.5
  key t
  sleep 0.5
  key Up Return
  mouse_to 1000 20
  settled plugin-closed
  n=$(plugin_magenta plugin-closed 0 60 1000 640)
  [ "$n" -le $((before + 20)) ] || fail "\"Zamknij\" left the plug-in's figure on the map ($n magenta pixels)"
  ended "$program_pid" && fail "the program ended with the layer plug-in"

  key alt+b z
  sleep 1
  visible "Potwierdź" >/dev/null && fail "closing the set after the plug-in asked about changed layers"
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the layer plug-in"
  [ "$(layer_sums "$work")" = "$original" ] ||
    fail "the layer files changed although nothing was edited"
  rm -rf "$folder"
  work="$scratch/work"
}
extra_checks+=(check_layer_plugin)
