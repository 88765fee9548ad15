# The hatched areas of the example set's fill directory "szrafury" (key
# "Szrafury1", captioned "Szrafury obrębu 0012"), on a fresh example set
# with that key, which the other checks go without, by the keyboard and the
# mouse.
# 1. The set opened: its fill sets load as the map is drawn, the amber
#    field of "Grunty rolne" and the orange cross hatch of "Zabudowa" show.
# 2. The layer panel (F4) holds the group "Szrafury" and under it the
#    directory group "Szrafury obrębu 0012": Home, "*" and the typed names
#    choose each, then the set "Grunty rolne". A click on "&Widoczna" hides
#    the set: the amber field goes, the hatch stays. The panel is closed
#    with Escape each time, so that nothing covers the map.
# 3. The set chosen again and "&Widoczna" clicked shows it again, drawn
#    over the map; "Przerysuj" draws the whole map again, which is then as
#    it was when the set opened.
# The program closes without a question, the layer files as they were.
# Sourced by scripts/xcheck.

# The map of the frame (x y w h), as the parcel tools' check measures it.
fl_view=(5 96 995 590)
# Pixels of the colour $2 (RRGGBB) on the map of the screenshot $1.
fl_count() { colour_count "$1" "${fl_view[@]}" "$2"; }

# A settled screenshot $1 once the fills have loaded: the amber field
# shows (the sets load on the GUI thread after the first drawing asked for
# them, and the map is drawn again).
fl_loaded() {
  local _ n=0
  for _ in $(seq 20); do
    mouse_to 1000 20
    settled "$1"
    n=$(fl_count "$1" E0A020)
    [ "$n" -ge 1000 ] && return 0
    sleep 0.5
  done
  fail "the fills of the example set did not show on $1 ($n amber pixels)"
}

# The layer panel opened over the frame, out of the map's way where it can,
# with the whole tree open from its first item.
fl_panel() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  open_layer_panel 600 300
  key Home asterisk
  sleep 0.3
}
# "&Widoczna" of the panel clicked by the mouse for the node chosen by its
# typed name $1, then the panel closed with Escape.
fl_toggle() {
  fl_panel
  choose_layer "$panel" "$1"
  timeout 5 xdotool mousemove --window "$panel" 272 16 click 1
  sleep 0.5
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
}

fl_groups() {
  fl_panel
  check_window_shows "$panel" fl-panel "the layer panel with the fills"
  # The group layer first among equals, its directory group under it.
  choose_layer "$panel" Szrafury
  choose_layer "$panel" "Szrafury obr"
  choose_layer "$panel" "Grunty"
  shot fl-tree
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
}

check_fills() {
  local n hatch
  [ -x "$builder" ] || { echo "xcheck: no $builder, the fills are left out"; return 0; }
  open_fresh_set fills "" fill_key_back
  map_origin
  fl_loaded fl-open
  hatch=$(fl_count fl-open FF8000)
  [ "$hatch" -ge 200 ] || fail "the orange cross hatch of \"Zabudowa\" does not show ($hatch pixels)"
  fl_groups

  fl_toggle "Grunty"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  mouse_to 1000 20
  settled fl-hidden
  n=$(fl_count fl-hidden E0A020)
  [ "$n" -lt 20 ] || fail "\"Widoczna\" cleared left the amber field of \"Grunty rolne\" ($n pixels)"
  n=$(fl_count fl-hidden FF8000)
  [ "$n" -ge $((hatch - 20)) ] || fail "hiding \"Grunty rolne\" took the hatch of \"Zabudowa\" too ($n of $hatch pixels)"

  fl_toggle "Grunty"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  # The set shown is drawn over the map as it stands; "Przerysuj" on the
  # zoom toolbar draws the whole tree again, the fills under the map.
  fl_loaded fl-shown
  click_at 161 31
  fl_loaded fl-redrawn
  n=$(region_differ fl-open fl-redrawn "${fl_view[2]}x${fl_view[3]}+$((ox + fl_view[0]))+$((oy + fl_view[1]))")
  [ "$n" -lt 20 ] || fail "the map with \"Grunty rolne\" shown again differs from the map at the start ($n pixels)"
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/fl-*.png "$XCHECK_KEEP/"; } || true
  close_set_unchanged "the fills"
}
extra_checks+=(check_fills)
