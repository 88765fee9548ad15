# New hatched-area sets from the sources of the manager window "Szrafury",
# on a fresh example set (its parcels loaded by the example visibility
# menu's auto-start entry), by the mouse and a few keys:
# 1. "(Działki)" chosen in the manager's source list by the mouse, the add
#    button pressed: "Szrafura działek" shows; its title typed, "Zmień
#    kolor" (the colour dialog's HTML field), "Zmień styl" ("Wybierz styl":
#    the second style of its list, its OK by the mouse) and its OK by the mouse fill the
#    loaded parcels of the main base in the chosen colour on the map.
# 2. F6 opens the objects databases: "(Obiekty)" chosen in the source list
#    and the add button show "Szrafura obiektów"; every database, the area
#    code STAW of the example's pond, a title and a colour (the colour
#    dialog) given by the mouse, its OK fills the small pond on the map.
# 3. When the build has the tests' interface program, the profile names it
#    as the return interface "Szrafy" answering one polygon (the answer
#    kind 3) in a colour of its palette: the last source of the list chosen
#    by the mouse and the add button start it; its set is drawn on the map
#    at once, and it leaves no exchange file in its temporary folder.
# The program closes after the question about the unsaved sets ("Tak").
# Sourced by scripts/xcheck.

# The map of the frame (x y w h) and the colours of the two sets (RRGGBB).
fs_view=(5 96 995 590)
fs_lots_colour=C040F0
fs_iface_colour=20C0F0
fs_objects_colour=F02080
fs_count() { colour_count "$1" "${fs_view[@]}" "$2"; }

# The source list opened by the mouse, the keys $@ choose in it; then the
# add button clicked.
fs_add_from() {
  timeout 5 xdotool mousemove --window "$win" 150 18 click 1
  sleep 0.5
  key "$@" Return
  sleep 0.3
  timeout 5 xdotool mousemove --window "$win" 18 18 click 1
}
# A settled map ($1 the screenshot) with at least $3 pixels of colour $2,
# waited for; the count in $fs_n.
fs_wait_colour() {
  local _
  fs_n=0
  for _ in $(seq 30); do
    timeout 10 xdotool windowactivate --sync "$frame" >/dev/null 2>&1 || true
    mouse_to 1000 20
    settled "$1"
    fs_n=$(fs_count "$1" "$2")
    [ "$fs_n" -ge "$3" ] && return 0
    sleep 0.5
  done
  return 1
}

fs_lots() {
  local n lots="Szrafura działek"
  open_fill_manager
  shot fs-manager
  # "(Działki)": the third source, after "[Szrafury]" and "[Pusta szrafura]".
  fs_add_from Home Down Down
  take_window "$lots" "after the add button with \"(Działki)\""
  shot fs-lots-dialog
  # The title field, "Zmień kolor" and "Zmień styl" by the mouse.
  timeout 5 xdotool mousemove --window "$win" 200 54 click 1
  sleep 0.3
  key ctrl+a
  type_text "Działki testowe"
  timeout 5 xdotool mousemove --window "$win" 200 88 click 1
  sleep 1
  key alt+h
  key ctrl+a
  type_text "#$fs_lots_colour"
  key Return
  take_window "$lots" "after the colour dialog"
  timeout 5 xdotool mousemove --window "$win" 200 120 click 1
  take_window "Wybierz styl" "from \"Zmień styl\""
  # The second style of the list, then OK by the mouse.
  key Home Down
  sleep 0.3
  timeout 5 xdotool mousemove --window "$win" 45 276 click 1
  window_gone "Wybierz styl" "its OK"
  take_window "$lots" "after the style window"
  shot fs-lots-chosen
  n=$(window_differ fs-lots-dialog fs-lots-chosen 0 0 380 150)
  [ "$n" -ge 50 ] || fail "the colour, style and title do not show in \"$lots\" ($n pixels changed)"
  timeout 5 xdotool mousemove --window "$win" 100 157 click 1
  window_gone "$lots" "its OK"
  take_window Szrafury "after the parcels' fill"
  shot fs-lots-row
  n=$(window_differ fs-manager fs-lots-row 0 64 400 150)
  [ "$n" -ge 50 ] || fail "the parcels' set does not show in the manager's list ($n pixels changed)"
  # Closing the manager draws the map again.
  key alt+F4
  window_gone Szrafury "Alt+F4"
  fs_wait_colour fs-lots "$fs_lots_colour" 2000 ||
    fail "the loaded parcels are not filled in the chosen colour ($fs_n pixels)"
}

fs_objects() {
  local objects="Szrafura obiektów"
  # F6 opens the objects databases; the manager lists "(Obiekty)" then.
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.3
  key F6
  sleep 1
  open_fill_manager
  # "(Obiekty)": the last database source, before the interface when there
  # is one.
  if [ -n "$1" ]; then fs_add_from End Up; else fs_add_from End; fi
  take_window "$objects" "after the add button with \"(Obiekty)\""
  # Every database, the pond's area code, a title and a colour, by the mouse.
  timeout 5 xdotool mousemove --window "$win" 220 19 click 1
  key ctrl+a BackSpace
  timeout 5 xdotool mousemove --window "$win" 220 51 click 1
  key ctrl+a
  type_text "STAW"
  timeout 5 xdotool mousemove --window "$win" 200 178 click 1
  key ctrl+a
  type_text "Stawy"
  timeout 5 xdotool mousemove --window "$win" 200 212 click 1
  sleep 1
  key alt+h
  key ctrl+a
  type_text "#$fs_objects_colour"
  key Return
  take_window "$objects" "after the colour dialog"
  shot fs-objects-dialog
  timeout 5 xdotool mousemove --window "$win" 72 281 click 1
  window_gone "$objects" "its OK"
  take_window Szrafury "after the objects' fill"
  key alt+F4
  window_gone Szrafury "Alt+F4"
  fs_wait_colour fs-objects "$fs_objects_colour" 40 ||
    fail "the pond is not filled in the chosen colour ($fs_n pixels)"
}

fs_interface() {
  local n
  open_fill_manager
  # The interface: the last source of the list.
  fs_add_from End
  wait_for 100 grep -q "^start " "$scratch/fs-fake.log" || fail "the return interface was not started"
  fs_wait_colour fs-iface "$fs_iface_colour" 2000 ||
    fail "the interface's set is not drawn on the map ($fs_n pixels)"
  take_window Szrafury "after the interface's answer"
  key alt+F4
  window_gone Szrafury "Alt+F4"
  n=$(find "$fs_tmp" -name 'tv_*' | wc -l)
  [ "$n" -eq 0 ] || fail "the interface left $n exchange files: $(ls "$fs_tmp")"
}

check_fill_sources() {
  local fake answer iface=""
  [ -x "$builder" ] || { echo "xcheck: no $builder, the fill sources are left out"; return 0; }
  fake="$(dirname "$program")/interfaces_fakeinterf"
  answer="$scratch/fs-answer.nz"
  fs_tmp="$scratch/fs-tmp"
  mkdir -p "$fs_tmp"
  chmod 700 "$fs_tmp"
  if [ -x "$fake" ]; then
    # A square of 100 m in the middle of the sheet (X northing, then Y).
    printf '0 3\r\nNAZWA=Z interfejsu\r\nPALETA20=32,192,240|testowy\r\n**\r\n20 1\r\n4\r\n%s\r\n%s\r\n%s\r\n%s\r\n' \
      "5601450 5823700" "5601550 5823700" "5601550 5823800" "5601450 5823800" >"$answer"
    iface=$'[Interfejsy dla okna wyboru, zwrotne i szukaj\xb9ce]\r\n1=2,Szrafy,'"$fake"$',0,0\r\n'
  else
    echo "xcheck: no $fake, the return interface is not checked"
  fi
  export FAKEINTERF_MODE=search FAKEINTERF_SEARCH_ANSWER="$answer" FAKEINTERF_LOG="$scratch/fs-fake.log"
  local saved_tmp=${TMPDIR-} saved_run=${XDG_RUNTIME_DIR-}
  export TMPDIR="$fs_tmp" XDG_RUNTIME_DIR="$fs_tmp"
  open_fresh_set fillsrc "$iface"
  if [ -n "$saved_tmp" ]; then export TMPDIR="$saved_tmp"; else unset TMPDIR; fi
  if [ -n "$saved_run" ]; then export XDG_RUNTIME_DIR="$saved_run"; else unset XDG_RUNTIME_DIR; fi
  unset FAKEINTERF_MODE FAKEINTERF_SEARCH_ANSWER FAKEINTERF_LOG
  map_origin
  fs_lots
  fs_objects "$iface"
  if [ -n "$iface" ]; then fs_interface; fi
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/fs-*.png "$XCHECK_KEEP/"; } || true
  # The sets made are not saved.
  close_set_dropping_fills "the fill sources"
}
extra_checks+=(check_fill_sources)
