#!/usr/bin/env bash
# Runs the print benchmark ROUNDS times, each case in a process of its own
# (the peak memory growth is meaningful only so), and prints per program the
# median (minimum - maximum) of the time and the peak memory growth of every
# case, and of the ratios the targets speak of, taken run by run. With more
# than one program the programs take turns within every round, so that they
# meet the same load; the load average is printed after every round.
#
# bench/print/runs.sh ROUNDS PROGRAM [PROGRAM...]
set -euo pipefail
rounds=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cases=("BM_PlainPainter" "BM_PrintRun/0" "BM_PrintRun/1" "BM_PreviewRun")
for ((r = 1; r <= rounds; r++)); do
  for ((p = 1; p <= $#; p++)); do
    program=${!p}
    for c in "${cases[@]}"; do
      name=$(echo "$c" | tr '/' '_')
      "$program" --benchmark_filter="^$c/" --benchmark_format=json >"$out/$p-$r-$name.json" 2>/dev/null
    done
  done
  echo "round $r: load average $(cut -d' ' -f1-3 /proc/loadavg)"
done
python3 - "$out" "$rounds" "$@" <<'EOF'
import json, statistics, sys
out, rounds, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
cases = ["BM_PlainPainter", "BM_PrintRun_0", "BM_PrintRun_1", "BM_PreviewRun"]
def fmt(v):
    f = (lambda x: f"{x:.0f}") if min(v) >= 100 else (lambda x: f"{x:.3g}")
    return f"{f(statistics.median(v))} ({f(min(v))} - {f(max(v))})"
for p, program in enumerate(programs, 1):
    runs = {c: [] for c in cases}
    for r in range(1, rounds + 1):
        for c in cases:
            with open(f"{out}/{p}-{r}-{c}.json") as f:
                b = json.load(f)["benchmarks"][0]
            if b.get("error_occurred"):
                sys.exit(f"{program} {c} round {r}: {b.get('error_message')}")
            runs[c].append((b["real_time"], b["peak_MiB"], b.get("pdf_MiB", 0.0)))
    print(program)
    for c in cases:
        print(f"  {c}: {fmt([t for t, _, _ in runs[c]])} ms, peak growth {fmt([m for _, m, _ in runs[c]])} MiB, "
              f"file {fmt([s for _, _, s in runs[c]])} MiB")
    def ratio(a, b, i):
        return [x[i] / y[i] for x, y in zip(runs[a], runs[b])]
    print(f"  time print / plain: {fmt(ratio('BM_PrintRun_0', 'BM_PlainPainter', 0))}")
    print(f"  memory print / plain: {fmt(ratio('BM_PrintRun_0', 'BM_PlainPainter', 1))}")
    print(f"  time occlusion / without: {fmt(ratio('BM_PrintRun_1', 'BM_PrintRun_0', 0))}")
    print(f"  memory occlusion / without: {fmt(ratio('BM_PrintRun_1', 'BM_PrintRun_0', 1))}")
    print(f"  time preview / print: {fmt(ratio('BM_PreviewRun', 'BM_PrintRun_0', 0))}")
    print(f"  memory preview / print: {fmt(ratio('BM_PreviewRun', 'BM_PrintRun_0', 1))}")
EOF
