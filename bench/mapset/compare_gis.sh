#!/usr/bin/env bash
# Open + first image and the 1 % window: the program against a mainstream
# desktop GIS on the same map set, in fresh processes, interleaved.
#
#   bench/mapset/compare_gis.sh [DATA_FOLDER]
#
# DATA_FOLDER (default $TOLVIKA_GIS_DIR, else /tmp/tolvika-gis-compare) keeps
# what is made before any timing, for later runs:
#   set/          bench_mapset's set (its layer files; TOLVIKA_MAPSET_DIR);
#   mapset.gpkg   the same objects in the GIS's native store, a GeoPackage
#                 with a spatial index per layer, converted by ogr2ogr from
#                 `bench_mapset --export` (CSV with WKT: segments as
#                 LINESTRING, arcs as CIRCULARSTRING, which the GIS stores and
#                 draws as arcs, labels as points with their text, height and
#                 angle); remade when the set's files are newer.
# Delete the folder after a change of the set's generator or of the layer
# files' format.
#
# Our side: build/bench/bench/bench_mapset, Release (configured and built here
# when it is missing; BUILD=<dir> for another build, BUILD_JOBS=3 its jobs),
# one run per process (TOLVIKA_MAPSET_RUNS=1): `--benchmark_filter='^open/'`
# and `--benchmark_filter='^window/'`.
# The GIS side: gis_render.py with the GIS's Python API from Debian's
# packages (installed here when missing), open and window modes, each in a
# fresh process. ROUNDS (7) rounds of the four processes, after one round
# not counted (the files in the page cache for both). GIS_FLAGS passes
# options to gis_render.py (--no-antialiasing).
#
# Prints every process's figures, then medians with min-max and the ratios
# GIS / ours. Not part of any test or CI run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-${TOLVIKA_GIS_DIR:-/tmp/tolvika-gis-compare}}
build=${BUILD:-$root/build/bench}
rounds=${ROUNDS:-7}
gis_flags=${GIS_FLAGS:-}
py=/usr/bin/python3  # Debian's Python, the one the GIS's packages serve

# The GIS, its Python API and the converter, from Debian's packages.
packages=(gdal-bin python3-qgis qgis-providers)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "compare_gis: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Our side, Release.
bench=$build/bench/bench_mapset
if [ ! -x "$bench" ]; then
  "$root/scripts/deps"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVIKA_TESTS=OFF
  cmake --build "$build" --target bench_mapset -j"${BUILD_JOBS:-3}"
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
  echo "compare_gis: $build is not a Release build" >&2
  exit 2
fi

# The data, made before any timing.
mkdir -p "$data/set"
data=$(cd "$data" && pwd)
export TOLVIKA_MAPSET_DIR=$data/set
gpkg=$data/mapset.gpkg
if [ ! -f "$gpkg" ] || [ -n "$(find "$data/set/mapa" -newer "$gpkg" -name '*---*' 2>/dev/null)" ] ||
  [ ! -f "$data/set/mapa/done" ]; then
  rm -rf "$data/csv" "$gpkg" "$data/mapset.tmp.gpkg"
  echo "compare_gis: writing the set and exporting it"
  "$bench" --export="$data/csv"
  echo "compare_gis: converting to $gpkg"
  common=(-a_srs EPSG:2180 -oo GEOM_POSSIBLE_NAMES=wkt -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES
    -lco SPATIAL_INDEX=YES -gt 100000)
  ogr2ogr -f GPKG "$data/mapset.tmp.gpkg" "$data/csv/segments.csv" -nln segments -nlt LINESTRING "${common[@]}"
  ogr2ogr -update "$data/mapset.tmp.gpkg" "$data/csv/arcs.csv" -nln arcs -nlt CIRCULARSTRING "${common[@]}"
  ogr2ogr -update "$data/mapset.tmp.gpkg" "$data/csv/labels.csv" -nln labels -nlt POINT -oo QUOTED_FIELDS_AS_STRING=YES \
    "${common[@]}"
  mv "$data/mapset.tmp.gpkg" "$gpkg"
  rm -rf "$data/csv"
fi
for l in segments arcs labels; do
  ogrinfo -so "$gpkg" "$l" | grep -E 'Geometry:|Feature Count:' | tr '\n' ' '
  echo "($l)"
done

results=$data/results.tsv
: >"$results"
# One process of our side: the figures its closing medians give.
ours() {
  local out
  out=$(TOLVIKA_MAPSET_RUNS=1 "$bench" --benchmark_filter="^$1/" 2>&1) || {
    echo "$out" >&2
    return 1
  }
  if grep -q 'ERROR OCCURRED' <<<"$out"; then
    echo "$out" >&2
    return 1
  fi
  awk -v r="$2" '/^Medians of the runs/ {m = 1; next}
    m && $3 == "ms" {printf "ours\t%s\t%s_ms\t%s\n", r, $1, $2}' <<<"$out" | tee -a "$results"
}
# One process of the GIS side.
gis() {
  local out
  # shellcheck disable=SC2086
  out=$("$py" "$root/bench/mapset/gis_render.py" "$1" "$gpkg" $gis_flags 2>/dev/null | tail -n 1)
  echo "gis $1: $out"
  "$py" -c 'import json, sys
d = json.loads(sys.argv[1])
if not d["ok"]: sys.exit("gis_render: check failed")
for k, v in d.items():
    if k.endswith("_ms"): print("gis\t%s\t%s\t%.3f" % (sys.argv[2], k, v))' "$out" "$2" | tee -a "$results"
}

echo "compare_gis: a round not counted"
ours open 0 >/dev/null
gis open 0 >/dev/null
for r in $(seq 1 "$rounds"); do
  echo "compare_gis: round $r of $rounds"
  if [ $((r % 2)) -eq 1 ]; then
    ours open "$r"; gis open "$r"; ours window "$r"; gis window "$r"
  else
    gis open "$r"; ours open "$r"; gis window "$r"; ours window "$r"
  fi
done

echo
echo "Load: $(uptime)"
echo "GIS_FLAGS: ${gis_flags:-none}"
"$py" - "$results" "$rounds" <<'PY'
import statistics, sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
vals = {}
for side, rnd, key, v in rows:
    if rnd == "0":
        continue  # the round not counted
    vals.setdefault((side, key), []).append(float(v))
keys = ["open_ms", "first_image_ms", "open+first_image_ms", "window_first_ms", "window_warm_ms", "full_warm_ms"]
names = {"open_ms": "open", "first_image_ms": "first image, full extent",
         "open+first_image_ms": "open + first image", "window_first_ms": "1 % window, first after the open",
         "window_warm_ms": "1 % window, warm", "full_warm_ms": "full extent, warm"}
def cell(v):
    return "%.0f (%.0f–%.0f)" % (statistics.median(v), min(v), max(v)) if v else "–"
print("| ms, median (min–max) of %s fresh processes | ours | the GIS | GIS / ours |" % sys.argv[2])
print("|---|---:|---:|---:|")
for k in keys:
    a, b = vals.get(("ours", k), []), vals.get(("gis", k), [])
    ratio = "%.1f×" % (statistics.median(b) / statistics.median(a)) if a and b else "–"
    print("| %s | %s | %s | %s |" % (names[k], cell(a), cell(b), ratio))
a, b = vals.get(("ours", "open+first_image_ms")), vals.get(("gis", "open+first_image_ms"))
if a and b:
    r = statistics.median(b) / statistics.median(a)
    print("\nOpen + first image: the GIS / ours = %.1f (target at least 15: %s)" % (r, "met" if r >= 15 else "NOT met"))
PY
