# The cadastral view's searches from the menu of "Marker &1" on a fresh
# example set (its parcels loaded by the example visibility menu's
# auto-start entry). "Szukaj &działki" (Alt+M, M, 1, D) opens "Szukaj
# działki"; the parcel 0012-106 typed and Enter zoom the map to it with the
# marker's red cross on it, which "&Usuń" (Alt+M, M, 1, U) takes away.
# "Szukaj &osnowy" (Alt+M, M, 1, O) opens "Szukaj osnowy"; its four classes
# ticked by their letters (Alt+K, L, A, P) and Enter mark the set's control
# points in the sheet's corners and show them all (on the view's edges: one
# step out, "Po&mniejsz", shows their crosses whole). When the build has the
# tests' interface program, the profile names it as the search interface
# "Szukacz" asking for a base, answering the parcel 0012-106: "Szukaj
# poprzez &interfejs" (Alt+M, M, 1, I) opens "Wybierz interfejs szukający",
# Home and Enter choose it, "Wybierz bazę" follows, Home and Enter choose
# the main base (the first of the list); the program's answer zooms the map to the parcel as the
# parcel search did, with the cross on it. The program leaves no exchange
# file in its temporary folder, and ends without an error.
# Sourced by scripts/xcheck.

# Opens the window $1 with the keys $2..., waits for it and shoots it as $se_shot.
se_open() {
  local title=$1 window
  shift
  if [ $# -gt 0 ]; then key "$@"; fi
  wait_for 100 visible "$title" || fail "\"$*\" did not open \"$title\""
  window=$(visible "$title" | head -n1)
  timeout 10 xdotool windowactivate --sync "$window" || fail "\"$title\" cannot be activated"
  sleep 0.3
  check_window_shows "$window" "se-$se_shot" "\"$title\""
}
se_closed() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null; }
# Waits until the window $1 has gone, then activates the frame.
se_wait_closed() {
  wait_for 100 se_closed "$1" || fail "\"$1\" stayed open"
  timeout 10 xdotool windowactivate --sync "$frame" || fail "the main frame cannot be activated"
}
# Red pixels (the first marker's cross) over the map of the screenshot $1.
se_red() { colour_count "$1" 0 60 1000 640 '#FF0000'; }

check_searches() {
  local fake answer n red cleared iface="" tmp="$scratch/se-tmp"
  fake="$(dirname "$program")/interfaces_fakeinterf"
  answer="$scratch/se-answer.nz"
  mkdir -p "$tmp"
  if [ -x "$fake" ]; then
    printf '0 11\r\n**\r\n0012-106\r\n' >"$answer"
    iface=$'[Interfejsy dla okna wyboru, zwrotne i szukaj\xb9ce]\r\n1=4,Szukacz,'"$fake"$',0,1\r\n'
  else
    echo "xcheck: no $fake, the search interface is not checked"
  fi
  export FAKEINTERF_MODE=search FAKEINTERF_SEARCH_ANSWER="$answer" FAKEINTERF_LOG="$scratch/se-fake.log"
  local saved_tmp=${TMPDIR-}
  export TMPDIR="$tmp"
  open_fresh_set searchset "$iface"
  if [ -n "$saved_tmp" ]; then export TMPDIR="$saved_tmp"; else unset TMPDIR; fi
  unset FAKEINTERF_MODE FAKEINTERF_SEARCH_ANSWER FAKEINTERF_LOG
  mouse_to 1000 20
  settled se-before

  # The parcel by its number: the map zooms to it, the cross on it.
  se_shot=lot-dialog se_open "Szukaj działki" alt+m m 1 d
  type_text "0012-106"
  key Return
  se_wait_closed "Szukaj działki"
  mouse_to 1000 20
  settled se-lot
  n=$(differ se-before se-lot 0 60 1000 640)
  [ "$n" -ge 20000 ] || fail "\"Szukaj działki\" did not zoom to the parcel ($n pixels changed)"
  red=$(se_red se-lot)
  key alt+m m 1 u
  mouse_to 1000 20
  settled se-lot-cleared
  cleared=$(se_red se-lot-cleared)
  [ "$((red - cleared))" -ge 40 ] || fail "the parcel found bears no marker cross ($red, then $cleared red pixels)"
  n=$(differ se-lot se-lot-cleared 0 60 1000 640)
  [ "$n" -le 3000 ] || fail "\"&Usuń\" changed more than the marker ($n pixels)"

  # The control points of every class.
  se_shot=control-dialog se_open "Szukaj osnowy" alt+m m 1 o
  key alt+k alt+l alt+a alt+p
  sleep 0.3
  key Return
  se_wait_closed "Szukaj osnowy"
  mouse_to 1000 20
  settled se-control
  n=$(differ se-lot-cleared se-control 0 60 1000 640)
  [ "$n" -ge 20000 ] || fail "\"Szukaj osnowy\" did not show the control points ($n pixels changed)"
  # The points lie in the corners of the view now: one step out ("Po&mniejsz",
  # Alt+S, M) brings their crosses inside.
  key alt+s m
  mouse_to 1000 20
  settled se-control
  red=$(se_red se-control)
  key alt+m m 1 u
  mouse_to 1000 20
  settled se-control-cleared
  cleared=$(se_red se-control-cleared)
  [ "$((red - cleared))" -ge 40 ] || fail "the control points bear no marker cross ($red, then $cleared red pixels)"

  if [ -n "$iface" ]; then
    se_shot=iface-dialog se_open "Wybierz interfejs szukający" alt+m m 1 i
    key Home Return
    se_shot=base-dialog se_open "Wybierz bazę"
    key Home Return
    se_wait_closed "Wybierz bazę"
    mouse_to 1000 20
    for _ in $(seq 40); do
      settled se-iface
      [ "$(differ se-control-cleared se-iface 0 60 1000 640)" -ge 20000 ] && break
      sleep 0.5
    done
    n=$(differ se-control-cleared se-iface 0 60 1000 640)
    [ "$n" -ge 20000 ] || fail "the search interface's answer did not zoom the map ($n pixels changed)"
    grep -q "^start " "$scratch/se-fake.log" || fail "the search interface was not started"
    n=$(differ se-lot se-iface 0 60 1000 640)
    [ "$n" -le 3000 ] || fail "the search interface did not show the parcel as its search did ($n pixels differ)"
    red=$(se_red se-iface)
    [ "$((red - cleared))" -ge 40 ] || fail "the answered parcel bears no marker cross ($cleared, then $red red pixels)"
    n=$(find "$tmp" -name 'tv_*' | wc -l)
    [ "$n" -eq 0 ] || fail "the search left $n exchange files: $(ls "$tmp")"
  fi

  key alt+b z
  wait_program_end
  [ "$program_rc" -eq 0 ] || fail "the program ended with $program_rc after the searches"
  work="$scratch/work"
}
extra_checks+=(check_searches)
