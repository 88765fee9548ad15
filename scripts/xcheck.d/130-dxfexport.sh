# The DXF export of the document window's "&Warstwy" menu on a fresh example
# set, by the keys, a screenshot region checked after each step:
# "Eksport do formatu &DXF" (Alt+W, K, D) opens "Eksport warstw do formatu
# DXF"; both catalogues checked in the list (Space), the output file typed
# (Alt+D) and the example set's template "dane.DXF" named (Alt+R); Enter
# writes the file. It ends with "EOF", its entities are those GDAL's
# ogrinfo counts, the layers of both catalogues name its features, and the
# ezdxf library's audit finds no error. The set closes unchanged.
# Sourced by scripts/xcheck.

dx_set=dxfexport
dx_files="$scratch/dx-files"
# (A name of its own: the helpers called below loop over "file".)
dx_out="$dx_files/mapa.dxf"

# The entities of the ENTITIES section of the DXF file $1.
dx_entities() {
  # Group code and value lines alternate: the codes are the odd lines.
  tr -d '\r' <"$1" | awk 'NR % 2 == 1 { code = $0 + 0; next }
    code == 2 && $0 == "ENTITIES" { inside = 1; next }
    code == 0 && inside { if ($0 == "ENDSEC") inside = 0; else n++ }
    END { print n + 0 }'
}

check_dxf_export() {
  local n count layers audit
  mkdir -p "$dx_files"
  command -v ogrinfo >/dev/null || fail "GDAL's ogrinfo is not installed"
  open_fresh_set "$dx_set"
  map_origin
  mouse_to 1000 20
  settled dx-before

  activate_frame
  key alt+w k d
  take_window "Eksport warstw do formatu DXF" "from Alt+W, K, D"
  check_window_shows "$win" dx-window "the DXF export window"
  # The list has the focus: both catalogues checked.
  key Home space Down space
  key alt+d ctrl+a
  type_text "$dx_out"
  key alt+r ctrl+a
  type_text dane.DXF
  shot dx-chosen
  n=$(window_differ dx-window dx-chosen 8 26 220 60)
  [ "$n" -ge 20 ] || fail "Space checked no catalogue in the DXF export window ($n pixels)"
  n=$(window_differ dx-window dx-chosen 244 76 250 22)
  [ "$n" -ge 30 ] || fail "the output file typed does not show in the DXF export window ($n pixels)"
  key Return
  window_gone "Eksport warstw do formatu DXF" "Enter"
  wait_for 300 sh -c "tr -d '\r' <'$dx_out' | tail -n 1 | grep -qx EOF" ||
    fail "the DXF export wrote no whole file: $(ls -l "$dx_files")"
  activate_frame
  mouse_to 1000 20
  settled dx-after
  n=$(differ dx-before dx-after 0 20 1000 680)
  [ "$n" -le 100 ] || fail "the DXF export changed the map ($n pixels)"

  # What two outside readers make of the file.
  count=$(dx_entities "$dx_out")
  [ "$count" -ge 100 ] || fail "the DXF export wrote $count entities"
  n=$(ogrinfo -ro -al -so "$dx_out" 2>/dev/null | sed -n 's/^Feature Count: //p' | head -n1)
  [ "$n" = "$count" ] || fail "ogrinfo counts ${n:-no} features in the export of $count entities"
  layers=$(ogrinfo -ro -al -q -geom=NO "$dx_out" 2>/dev/null | sed -n 's/^ *Layer (String) = //p' | sort -u | tr '\n' ' ')
  for n in BUDYNKI DZIALKI; do
    [[ " $layers" == *" $n "* ]] || fail "no feature of the layer $n in the export (layers: $layers)"
  done
  if /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then
    audit=$(/usr/bin/python3 -c 'import sys, ezdxf; print(len(ezdxf.readfile(sys.argv[1]).audit().errors))' "$dx_out" 2>&1)
    [ "$audit" = 0 ] || fail "ezdxf's audit of the export: $audit"
  fi
  echo "xcheck: the DXF export wrote $count entities of the layers $layers"
  close_set_unchanged "the DXF export"
}
extra_checks+=(check_dxf_export)
