# The run window "Interfejs" of an exchange with an interface program, on
# the screen: the tests' exchange program (interfaces_runwndshow beside the
# program) runs the tests' interface program (interfaces_fakeinterf) as the
# editor runs one. A program that never answers: the window shows with its
# button, Escape asks for the abort, the program's group is killed and the
# window goes; the same with Enter; a resident program that answers by
# 1106 over the window's own endpoint: the window goes by itself and the
# answer is read. Skipped when the build has no test programs.
# Sourced by scripts/xcheck.

# Runs one exchange with FAKEINTERF_MODE $1; $2 the key that ends it (empty:
# none, the program answers); $3 what the exchange program must print.
run_exchange() {
  local dir mode=$1 keyname=$2 expected=$3 window pid out
  dir=$(dirname "$program")
  out="$scratch/runwnd-$mode-${keyname:-answer}.log"
  mkdir -p "$scratch/run" && chmod 700 "$scratch/run"
  (cd "$work" && XDG_RUNTIME_DIR="$scratch/run" FAKEINTERF_MODE="$mode" FAKEINTERF_DELAY_MS=6000 \
    exec "$dir/interfaces_runwndshow" "$dir/interfaces_fakeinterf") >"$out" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_for 100 visible Interfejs || fail "the run window did not show ($mode)"
  window=$(visible Interfejs | head -n1)
  timeout 10 xdotool windowactivate --sync "$window" || fail "the run window cannot be activated"
  sleep 0.3
  check_window_shows "$window" "runwnd-$mode" "the run window"
  [ -n "$keyname" ] && key "$keyname"
  # The poll sees the abort within half a second; an answer comes 6 s after
  # the program started, so that the window is still there for its check
  # on a loaded machine (with 1.5 s it had once gone before its screenshot).
  wait_for 150 ended "$pid" || fail "the exchange did not end ($mode, ${keyname:-answer})"
  wait "$pid" || fail "the exchange ended badly ($mode, ${keyname:-answer}): $(cat "$out")"
  grep -qx "$expected" "$out" || fail "the exchange printed \"$(cat "$out")\", not \"$expected\""
  visible Interfejs >/dev/null && fail "the run window stayed on the screen"
  return 0
}

check_run_window() {
  local dir
  dir=$(dirname "$program")
  if [ ! -x "$dir/interfaces_runwndshow" ] || [ ! -x "$dir/interfaces_fakeinterf" ]; then
    echo "xcheck: no test programs beside $program, the run window is not checked"
    return 0
  fi
  run_exchange silent Escape przerwano
  run_exchange silent Return przerwano
  run_exchange resident "" "odpowiedź 0 0 40 10"
}

extra_checks+=(check_run_window)
