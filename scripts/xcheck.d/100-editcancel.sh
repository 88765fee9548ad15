# Parcel editing switched off after a division whose new points were
# added, on a fresh example set, by mouse and keyboard.
#
# 1. Editing on, the parcel numbers shown ("Wyświetl numery działek",
#    Alt+D, L, N), the map zoomed on the strips 155 and 154 as in
#    083-parceltools: "Dodaj numer działki" and the other parcel-number
#    buttons of the edit toolbar (DelLotName, MoveEditLotName,
#    ReplaceLotName) are enabled. The numbers switched off in "Eksplorator"
#    (F4; the sublayer "Numery działek" chosen in the tree, "Widoczna"
#    clicked) disable them; switched on there again they are drawn and
#    enable them. 155/2 and 154/1 locked as in 083-parceltools; the points
#    of the base counted in Punkty.dat (its records less the archived
#    ones).
# 2. The base line along 0012-180 to 0012-177 and the field 155/2 divided
#    by 25 % of its area, its two new ends added as 0012-901 and 0012-902,
#    as in 085-parceldivide; "Zamknij" closes the division window.
# 3. The switch of the edit toolbar clicked: the question "Zamknięcie
#    edycji spowoduje anulowanie wszystkich zmian. Kontynuować ?", "Tak"
#    (Alt+T). The map in the band of the field is as before the locking
#    (no dividing line, no marks or numbers of the new points) and the
#    lock file holds nothing of this workstation; "Całość" (Ctrl+F2) shows
#    the whole sheet without the dividing line's colour.
# 4. The set closed: the base check (tolvika-check) finds nothing, and
#    Punkty.dat holds as many points as before the editing, neither new
#    number among its active records.
#
# Sourced by scripts/xcheck.

# The helpers of the division check (and through it of the parcel closing,
# tools and editing checks): sourced here when that check is not run,
# without its check.
if ! declare -F pd_by_area >/dev/null; then
  ec_checks=("${extra_checks[@]}")
  # shellcheck source=/dev/null
  . "$(dirname "$0")/xcheck.d/085-parceldivide.sh"
  extra_checks=("${ec_checks[@]}")
fi

# The active points of the parcel base of the set in work: the records of
# Punkty.dat (109 bytes each, the first the header) less the archived ones
# (the header's count at byte 4).
ec_active_points() {
  local file="$work/dzialki/Punkty.dat" size archived
  size=$(stat -c %s "$file") || fail "no Punkty.dat in $work/dzialki"
  archived=$(pe_uint "$file" 4 4)
  echo $((size / 109 - 1 - archived))
}
# The active records of Punkty.dat whose number is $1 (the number's length
# byte, then the number; the archive flag at byte 62 of the record).
ec_active_named() {
  local file="$work/dzialki/Punkty.dat" offset n=0 flag
  for offset in $(grep -a -b -o -F "$1" "$file" | cut -d: -f1); do
    # The number starts a record one byte after its length.
    [ $(((offset - 1) % 109)) -eq 0 ] || continue
    flag=$(pe_uint "$file" 1 $((offset - 1 + 62)))
    [ "$flag" = 0 ] && n=$((n + 1))
  done
  echo "$n"
}

# The parcel-number buttons of the edit toolbar (AddLotName,
# DelLotName, MoveEditLotName, ReplaceLotName) on the screenshot $1: all
# enabled ($2 1) or all disabled (0); $3 says when.
ec_number_buttons() {
  local i n wrong=""
  for i in 5 6 7 21; do
    n=$(pe_colour_pixels "$1" "$i")
    if [ "$2" = 1 ] && [ "$n" -lt 5 ]; then wrong+=" ${pe_hints[i - 1]} (disabled)"; fi
    if [ "$2" = 0 ] && [ "$n" -gt 0 ]; then wrong+=" ${pe_hints[i - 1]} (enabled)"; fi
  done
  [ -z "$wrong" ] || fail "$3 the parcel-number buttons show wrongly:$wrong"
}
# "Widoczna" of the sublayer "Numery działek" clicked in "Eksplorator"
# (F4), which Escape closes again; the screenshot $1 taken after.
ec_tree_numbers() {
  local panel
  activate_frame
  open_layer_panel
  key Home asterisk
  choose_layer "$panel" "Numery dz"
  timeout 5 xdotool mousemove --window "$panel" 270 16 click 1
  sleep 0.5
  key Escape
  wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Eksplorator\$'" || fail "Escape left the layer panel open"
  activate_frame
  pe_settled "$1"
}

# 1. Editing on, the numbers shown by "Wyświetl numery działek" and the map
# zoomed as in 083-parceltools: the parcel-number buttons are enabled;
# "Widoczna" in "Eksplorator" switches the numbers off (the buttons
# disabled) and on again (the numbers drawn, the buttons enabled).
ec_start() {
  local n
  pt_start
  ec_number_buttons pt-zoomed 1 "With \"Wyświetl numery działek\" chosen"
  ec_tree_numbers ec-tree-off
  ec_number_buttons ec-tree-off 0 "With the parcel numbers switched off in \"Eksplorator\""
  ec_tree_numbers ec-tree-on
  n=$(pt_map_differ ec-tree-off ec-tree-on)
  [ "$n" -ge 50 ] || fail "\"Widoczna\" of \"Numery działek\" in \"Eksplorator\" drew no parcel numbers ($n pixels changed)"
  ec_number_buttons ec-tree-on 1 "With the parcel numbers switched on in \"Eksplorator\""
}

# The pixels of the colour $2 (hex, no "#") over the map on the screenshot
# $1.
ec_colour_count() {
  [ -n "$pixels" ] && timeout 20 "$pixels" count "$scratch/$1.png" \
    "${pt_view[2]}x${pt_view[3]}+$((ox + pt_view[0]))+$((oy + pt_view[1]))" "$2" 2>/dev/null && return 0
  timeout 20 convert "$scratch/$1.png[${pt_view[2]}x${pt_view[3]}+$((ox + pt_view[0]))+$((oy + pt_view[1]))]" +repage \
    -fill black +opaque "#$2" -fill white -opaque "#$2" -colorspace gray -format '%[fx:int(mean*w*h+0.5)]' info: ||
    fail "the colour $2 cannot be counted on $1"
}

# 3. The switch clicked, "Tak" to the question: everything as before.
ec_cancel() {
  local n box
  activate_frame
  pe_click_button "$pt_switch"
  wait_for 100 pt_other_window || fail "switching editing off after the division asked nothing"
  box=$(pt_other_window)
  timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  sleep 0.3
  shot ec-question
  key alt+t
  wait_for 100 sh -c "! xdotool search --onlyvisible --pid $program_pid 2>/dev/null | grep -v -x $frame" ||
    fail "\"Tak\" did not close the question of switching editing off"
  activate_frame
  pd_band_shot ec-cancelled
  n=$(pt_line_has ec-cancelled $(pd_across 357) "$pd_new")
  [ "$n" -le 1 ] || fail "the dividing line stays drawn after the cancel ($n of 9 places in its colour)"
  n=$(pd_band_differ pt-zoomed ec-cancelled)
  [ "$n" -le 5 ] || fail "after the cancel the field 155/2 is not drawn as before the locking ($n pixels differ)"
  [ -z "$(pe_mine P)$(pe_mine L)" ] || fail "the cancel left names of this workstation in the lock file: $(pe_locked)"
  key ctrl+F2
  pe_settled ec-whole
  # Another scale than before the zoom: the new-connection colour is
  # counted over the whole map, which showed it nowhere before.
  n=$(ec_colour_count ec-whole "$pd_new")
  [ "$n" -le "$(ec_colour_count pt-editing "$pd_new")" ] ||
    fail "\"Całość\" after the cancel still shows the dividing line ($n pixels in its colour)"
}

check_edit_cancel() {
  local before after number
  [ -x "$builder" ] || { echo "xcheck: no $builder, the cancel of parcel editing is left out"; return 0; }
  open_fresh_set editcancel
  map_origin
  ec_start
  pt_lock
  before=$(ec_active_points)
  pd_base_line
  pd_band_shot pd-based
  pd_by_area
  [ "$(ec_active_points)" -eq $((before + 2)) ] || fail "the division did not add its two new points to the base"
  ec_cancel
  close_set_unchanged "cancelling the division"
  work="$scratch/editcancel"
  pc_base_check "cancelling the division"
  after=$(ec_active_points)
  [ "$after" -eq "$before" ] || fail "the base holds $after points after the cancel, not the $before it held before"
  for number in 0012-901 0012-902; do
    [ "$(ec_active_named "$number")" -eq 0 ] || fail "the new point $number stays in the base after the cancel"
  done
  work="$scratch/work"
}
extra_checks+=(check_edit_cancel)
