# Precinct renumbering on a fresh example set, by keyboard; everything is
# written in its scratch copy.
#
# "Zmiana &numerów" of "&Działki" (Alt+D, N) opens "Zmiana numerów działek
# i punktów" (both boxes, "&działek" and "p&unktów", ticked): the precinct
# 0012 typed into "Numer &zmienianego obrębu" and 0013 into "Numer &nowego
# obrębu" (Alt+N), Enter moves every parcel and point of precinct 0012 to
# 0013 without a message. The set closes with its layer files as they were;
# the base check (tolvika-check) finds nothing in the written base, whose
# parcel file holds every active parcel under its number in 0013 and whose
# point file holds every active point so.
# Sourced by scripts/xcheck.

rn_window="Zmiana numerów działek i punktów"

rn_renumber() {
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
  sleep 0.2
  key alt+d n
  take_window "$rn_window" "from \"Zmiana &numerów\""
  check_window_shows "$win" rn-window "the window \"$rn_window\""
  type_text 0012
  key alt+n
  type_text 0013
  shot rn-typed
  local before
  before=$(plain_windows)
  key Return
  window_gone "$rn_window" "Enter in the renumbering window"
  sleep 1
  no_window Błąd || fail "the renumbering ended with \"Błąd\""
  ! find_plain_box "$before" || fail "the renumbering showed a message"
}

rn_check_base() {
  local tool run=0 lots points renamed
  tool="$(dirname "$program")/tolvika-check"
  [ -x "$tool" ] || fail "no base check tool (tolvika-check) beside the program"
  timeout 120 "$tool" "$work/dzialki" >"$scratch/rn-check.out" 2>"$scratch/rn-check.err" || run=$?
  [ "$run" -eq 0 ] ||
    fail "the base check after the renumbering ended with $run: $(head -n 20 "$scratch/rn-check.out") $(tail -n 5 "$scratch/rn-check.err")"
  lots=$(sed -n 's/.*dzialki: \([0-9]*\) active and.*/\1/p' "$scratch/mkexamples-renumbering.log")
  points=$(sed -n 's/.*, \([0-9]*\) active and [0-9]* archived points.*/\1/p' "$scratch/mkexamples-renumbering.log")
  renamed=$(grep -a -o -E '0013-[0-9]+(/[0-9]+)?' "$work/dzialki/Dzialki.dat" | sort -u | wc -l)
  [ -n "$lots" ] && [ "$renamed" -eq "$lots" ] ||
    fail "the parcel file holds $renamed parcels of precinct 0013, the base had $lots active ones"
  renamed=$(grep -a -o -E '0013-[0-9]+' "$work/dzialki/Punkty.dat" | sort -u | wc -l)
  [ -n "$points" ] && [ "$renamed" -eq "$points" ] ||
    fail "the point file holds $renamed points of precinct 0013, the base had $points active ones"
}

check_renumbering() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the renumbering is left out"; return 0; }
  open_fresh_set renumbering
  map_origin
  rn_renumber
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/rn-*.png "$XCHECK_KEEP/"; } || true
  local set="$work"
  close_set_unchanged "the renumbering"
  work="$set"
  rn_check_base
  work="$scratch/work"
}
extra_checks+=(check_renumbering)
