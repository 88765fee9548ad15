# Parcel import that replaces parcels of the base, on a fresh example set,
# by keyboard; everything is written in its scratch copy.
#
# 1. Every parcel exported through "&Eksport działek" (as in the parcel
#    import's part) into a folder beside the set. From the exported
#    blocks: the primary file "Pierwotny" holds the blocks of 0012-101/1
#    and 0012-101/2 (neighbours sharing the edge 0012-11 / 0012-12) as
#    exported; the secondary file "Wtorny" holds the merger, 0012-101/1
#    with the outer ring of both (13, 14, 12, 10, 9, 11, 13 of precinct
#    0012, the point lines as exported) and an inner point and number
#    position of its own; "Pierwotny1" holds the block of 0012-101/1 alone.
# 2. "&Import działek" (Alt+D, I): "Pierwotny1" typed into "Plik
#    pie&rwotny" (Alt+R), "Wtorny" into "Plik &wtórny" (Alt+W), Enter and
#    the report's name with Enter; the import asks for the active survey
#    document in "Operaty", where "Uaktywnij" (a click) makes the first of
#    the list active and Escape goes on. The boundary of the new parcel is
#    not that of the replaced one: "Import nie może zostać przeprowadzony"
#    asks "Wykryto błędy. Wyświetlić plik z raportem ?", "&Nie" (Alt+N)
#    closes it. The report (CP1250) says "Niezgodne
#    obwodnice" and lists the edges left over on either side; every file of
#    the base is as it was but for the headers' change count.
# 3. Again: "Pr&zeglądaj..." of the primary file (Alt+Z) opens the open
#    dialog "Import działek", where "Pierwotny" is typed and Enter chosen;
#    the window shows its path. "Wtorny" typed into "Plik &wtórny", Enter
#    and the report's name with Enter run the import: no question, no
#    report left, the parcel file gains the new record.
# The set closes with its layer files as they were. The base check
# (tolvika-check) finds nothing in the written base; the records of
# 0012-101/1 and 0012-101/2 are archived under the active survey document
# and otherwise as they were, every other parcel record and every stored
# ring stays byte for byte, the one new record is 0012-101/1 with the inner point, number position,
# justification, ring and extent the secondary file gave, and the point
# file keeps its records and their numbers, positions and attributes.
# Sourced by scripts/xcheck.

# The exported file, the files to import and the reports, outside the set
# (short paths to type).
ir_dir="$scratch/ir"
ir_files=(Dzialki.dat Dzialki.idx Polaczen.dat PunktDz.dat Punkty.dat Punkty.idx)
# The merged ring, the new parcel line's inner point and number position.
ir_ring="0012-13 0012-14 0012-12 0012-10 0012-9 0012-11 0012-13"
ir_inner="5601212.87 5823617.00 5601214.00 5823620.00"
# The primary file's line in the import window (x y w h, client area).
ir_primary="120 10 210 22"

# The block of parcel $1 in the parcel file $2, with LF line ends and its
# empty line.
ir_block() {
  tr -d '\r' <"$2" | awk -v n="$1" 'BEGIN { RS = ""; ORS = "\n\n" }
    { t = $0; sub(/\n.*/, "", t); gsub(/^ +| +$/, "", t); if (t == n) print }'
}

# The ring of the block $1 (LF lines): its point numbers on one line.
ir_block_ring() { awk 'NR > 3 && NF { printf "%s%s", sep, $1; sep = " " } END { print "" }' <<<"$1"; }

# --- 1. The files ----------------------------------------------------------------------------

ir_make_files() {
  local exported="$ir_dir/Dzialki" a b n line
  mkdir -p "$ir_dir"
  export_all_parcels "$exported" "$scratch/mkexamples-importreplace.log"
  a=$(ir_block 0012-101/1 "$exported")
  b=$(ir_block 0012-101/2 "$exported")
  [ "$(ir_block_ring "$a")" = "0012-11 0012-12 0012-10 0012-9 0012-11" ] &&
    [ "$(ir_block_ring "$b")" = "0012-13 0012-14 0012-12 0012-11 0012-13" ] ||
    fail "the exported rings of 0012-101/1 and 0012-101/2 are not those the merger is made of: $a $b"
  printf '%s\n\n%s\n\n' "$a" "$b" | sed 's/$/\r/' >"$ir_dir/Pierwotny"
  printf '%s\n\n' "$a" | sed 's/$/\r/' >"$ir_dir/Pierwotny1"
  {
    printf '%26s\n' 0012-101/1
    # Justification 7 without a leader: the set does not allow others.
    printf '%18.2f%18.2f%18.2f%18.2f N  7\n' $ir_inner
    echo 7
    for n in $ir_ring; do
      line=$(awk -v n="$n" 'BEGIN { RS = "\r\n" } $1 == n && NF >= 5 { print; exit }' "$exported")
      [ -n "$line" ] || fail "the exported file has no line of the point $n"
      echo "$line"
    done
    echo
  } | sed 's/$/\r/' >"$ir_dir/Wtorny"
}

# --- 2. and 3. The import runs -----------------------------------------------------------------

# Fills the open import window: the primary file $1 typed (or, with $3
# "browse", chosen in its open dialog), the secondary file $2 typed; Enter,
# and the report $4 named in the report dialog.
ir_run() {
  local window=$win
  if [ "$3" = browse ]; then
    shot ir-browse-empty
    key alt+z
    other_window "Import działek" "$window" "from \"Pr&zeglądaj...\" of the primary file"
    check_window_shows "$win" ir-open "the open dialog \"Import działek\""
    key ctrl+a
    type_text "$1"
    key Return
    wait_for 100 sh -c "[ \"\$(xdotool search --onlyvisible --name '^Import działek\$' | wc -l)\" -eq 1 ]" ||
      fail "Enter left the open dialog of the primary file open"
    take_window "Import działek" "after the open dialog"
    shot ir-browse-chosen
    [ "$(control_differ ir-browse-empty ir-browse-chosen $ir_primary)" -ge 20 ] ||
      fail "the file chosen in the open dialog does not show in \"Plik pierwotny\""
  else
    key alt+r
    key ctrl+a
    type_text "$1"
  fi
  key alt+w
  key ctrl+a
  type_text "$2"
  check_window_shows "$win" "ir-filled-$3" "the import window with both files"
  key Return
  take_window "Raport o imporcie działek" "after OK in the import window"
  no_window "Import działek" || fail "OK left the import window open"
  key ctrl+a
  type_text "$4"
  key Return
  window_gone "Raport o imporcie działek" "Enter in the report dialog"
}

# Waits for the condition $@ (false after 30 s). When the import asks for
# the active survey document, "Uaktywnij" (a click) makes the first of
# the list "Operaty" active and Escape goes on; ir_asked is then 1.
ir_asked=0
ir_wait_import() {
  local _
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    if visible Operaty >/dev/null; then
      take_window Operaty "when the active document was asked for"
      timeout 5 xdotool mousemove "$((wx + 588))" "$((wy + 152))" click 1
      sleep 0.5
      key Escape
      window_gone Operaty "Escape"
      ir_asked=1
    fi
    sleep 0.1
  done
  return 1
}

ir_refused() {
  local report="$ir_dir/Odmowa.rap" file text
  mkdir -p "$scratch/ir-before"
  for file in "${ir_files[@]}"; do cp "$work/dzialki/$file" "$scratch/ir-before/" || fail "the set has no dzialki/$file"; done
  open_parcel_import ""
  ir_run "$ir_dir/Pierwotny1" "$ir_dir/Wtorny" typed "$report"
  ir_wait_import visible "Import nie może zostać przeprowadzony" ||
    fail "the replacement with another boundary did not ask \"Wykryto błędy. Wyświetlić plik z raportem ?\""
  take_window "Import nie może zostać przeprowadzony" "after the replacement with another boundary"
  [ "$ir_asked" -eq 1 ] || fail "the first import did not ask for the active survey document"
  check_window_shows "$win" ir-errors "the question \"Wykryto błędy. Wyświetlić plik z raportem ?\""
  key alt+n
  window_gone "Import nie może zostać przeprowadzony" "\"&Nie\""
  no_window Odmowa.rap || fail "\"&Nie\" opened the report"
  no_window Błąd || fail "the refused import ended with \"Błąd\""
  [ -s "$report" ] || fail "the refused import wrote no report $report"
  text=$(iconv -f CP1250 -t UTF-8 "$report" | tr -d '\r')
  # The new ring's own edges are left on the secondary side, the shared edge
  # of the two old parcels on the primary side.
  grep -q -x "Niezgodne obwodnice" <<<"$text" || fail "the report does not say \"Niezgodne obwodnice\": $text"
  grep -A3 -x "Obwodnica pliku wtórnego:" <<<"$text" | has -x "0012-13_0012-14" ||
    fail "the report does not list the edge 0012-13_0012-14 of the secondary file: $text"
  grep -A1 -x "Obwodnica pliku aktualnego:" <<<"$text" | has -x -E "0012-11_0012-12|0012-12_0012-11" ||
    fail "the report does not list the edge 0012-11_0012-12 of the base: $text"
  for file in "${ir_files[@]}"; do
    cmp -s -i 16 "$scratch/ir-before/$file" "$work/dzialki/$file" || fail "the refused import changed dzialki/$file"
  done
}

ir_replace() {
  local report="$ir_dir/Zastapienie.rap" size
  size=$(stat -c %s "$work/dzialki/Dzialki.dat")
  open_parcel_import " again"
  ir_run "$ir_dir/Pierwotny" "$ir_dir/Wtorny" browse "$report"
  ir_wait_import sh -c "[ ! -e '$report' ] && [ \"\$(stat -c %s '$work/dzialki/Dzialki.dat')\" -gt $size ]" ||
    fail "the replacement wrote no new parcel record or left its report: $(iconv -f CP1250 -t UTF-8 "$report" 2>/dev/null | head -n 5)"
  sleep 1
  no_window "Import nie może zostać przeprowadzony" || fail "the replacement was refused"
  no_window "Import został przeprowadzony" || fail "the replacement ended with warnings"
  no_window Błąd || fail "the replacement ended with \"Błąd\""
}

# --- The written base ----------------------------------------------------------------------------

# The records of the parcel file in the folder $1, one a line: record
# number, archive flag, justification (signed), ring offset, ring entry
# count, number.
ir_lots() {
  od -A n -v -t u1 -w133 "$1/Dzialki.dat" | LC_ALL=C awk 'NR > 1 {
    s = ""; for (i = 2; i <= $1 + 1; i++) s = s sprintf("%c", $i)
    print NR - 1, $69, ($67 > 127 ? $67 - 256 : $67), $102 + 256 * ($103 + 256 * ($104 + 256 * $105)), $106 + 256 * $107, s }'
}

# The numbers of the point records of the folder $1, one a line in record order.
ir_point_numbers() {
  od -A n -v -t u1 -w109 "$1/Punkty.dat" | LC_ALL=C awk 'NR > 1 {
    s = ""; for (i = 2; i <= $1 + 1; i++) s = s sprintf("%c", $i); print s }'
}

# The first 65 bytes (number, positions, justification, flags, feature)
# of every point record of the folder $1, one record a line.
ir_point_fields() { od -A n -v -t u1 -w109 "$1/Punkty.dat" | awk 'NR > 1 { NF = 65; print }'; }

# The count of records not in use in the header of the parcel file of the
# folder $1.
ir_free() { od -A n -t u4 -j 4 -N 4 "$1/Dzialki.dat" | tr -d ' '; }

# The survey document of the parcel record number $1 of the folder $2.
ir_operat() { od -A n -t u4 -j $(($1 * 133 + 107)) -N 4 "$2/Dzialki.dat" | tr -d ' '; }

# The n doubles ($3) at byte $2 of the parcel record number $1 of the set,
# each with two decimals.
ir_doubles() {
  od -A n -v -t f8 -j $(($1 * 133 + $2)) -N $((8 * $3)) "$work/dzialki/Dzialki.dat" |
    awk '{ for (i = 1; i <= NF; i++) printf "%s%.2f", (n++ ? " " : ""), $i } END { print "" }'
}

ir_check_base() {
  local tool run=0 old new rec flag just offset count number ring extent operat
  tool="$(dirname "$program")/tolvika-check"
  [ -x "$tool" ] || fail "no base check tool (tolvika-check) beside the program"
  timeout 120 "$tool" "$work/dzialki" >"$scratch/ir-check.out" 2>"$scratch/ir-check.err" || run=$?
  [ "$run" -eq 0 ] ||
    fail "the base check after the replacement ended with $run: $(head -n 20 "$scratch/ir-check.out") $(tail -n 5 "$scratch/ir-check.err")"
  # The old records: the two replaced ones archived, nothing else changed.
  old=$(ir_lots "$scratch/ir-before")
  new=$(ir_lots "$work/dzialki")
  [ "$(wc -l <<<"$new")" -eq $(($(wc -l <<<"$old") + 1)) ] ||
    fail "the replacement added $(($(wc -l <<<"$new") - $(wc -l <<<"$old"))) parcel records, not one"
  # The document made active when the import asked stamps the archived
  # records and the new one.
  operat=$(ir_operat "$(wc -l <<<"$new")" "$work/dzialki")
  [ "$operat" -gt 0 ] || fail "the new parcel record has no survey document"
  while read -r rec flag just offset count number; do
    case "$number" in
      0012-101/1 | 0012-101/2)
        [ "$flag" -eq 0 ] || continue
        grep -q -x "$rec 1 $just $offset $count $number" <<<"$new" || fail "the replaced parcel $number (record $rec) is not archived as it was: $(grep "^$rec " <<<"$new")"
        [ "$(ir_operat "$rec" "$work/dzialki")" = "$operat" ] ||
          fail "the archived $number has the survey document $(ir_operat "$rec" "$work/dzialki"), the active one is $operat"
        cmp -s -n 68 <(tail -c +$((rec * 133 + 1)) "$scratch/ir-before/Dzialki.dat") \
          <(tail -c +$((rec * 133 + 1)) "$work/dzialki/Dzialki.dat") ||
          fail "the archived record $rec of $number changed its number, points or justification"
        ;;
      *)
        cmp -s -n 133 <(tail -c +$((rec * 133 + 1)) "$scratch/ir-before/Dzialki.dat") \
          <(tail -c +$((rec * 133 + 1)) "$work/dzialki/Dzialki.dat") ||
          fail "the record $rec of the parcel $number, not replaced, changed"
        ;;
    esac
  done <<<"$old"
  # The parcel file counts the two archived records as not in use.
  [ "$(ir_free "$work/dzialki")" -eq $(($(ir_free "$scratch/ir-before") + 2)) ] ||
    fail "the parcel file counts $(ir_free "$work/dzialki") records not in use, $(ir_free "$scratch/ir-before") before two were archived"
  # The new record: as the secondary file gave it.
  read -r rec flag just offset count number <<<"$(tail -n 1 <<<"$new")"
  [ "$number $flag $just $count" = "0012-101/1 0 7 7" ] ||
    fail "the new record is not the active 0012-101/1 of 7 ring entries with justification 7: $rec $flag $just $offset $count $number"
  [ "$(ir_doubles "$rec" 26 4)" = "$ir_inner" ] ||
    fail "the new 0012-101/1 has the inner point and number position $(ir_doubles "$rec" 26 4), the file gave $ir_inner"
  ring=$(od -A n -v -t u4 -w4 -j "$offset" -N $((4 * count)) "$work/dzialki/Polaczen.dat" |
    awk 'NR == FNR { name[NR] = $0; next } { printf "%s%s", (n++ ? " " : ""), name[$1] } END { print "" }' \
      <(ir_point_numbers "$work/dzialki") -)
  [ "$ring" = "$ir_ring" ] || fail "the new 0012-101/1 has the ring $ring, the file gave $ir_ring"
  extent=$(tr -d '\r' <"$ir_dir/Wtorny" | awk 'NR > 3 && NF >= 5 {
      if (!n++ || $2 < a) a = $2; if (n == 1 || $2 > b) b = $2; if (n == 1 || $3 < c) c = $3; if (n == 1 || $3 > d) d = $3 }
    END { printf "%.2f %.2f %.2f %.2f\n", a, b, c, d }')
  [ "$(ir_doubles "$rec" 69 4)" = "$extent" ] ||
    fail "the new 0012-101/1 has the extent $(ir_doubles "$rec" 69 4), its ring $extent"
  # The rings stored before stay; the points keep their records, numbers,
  # positions and attributes (only their links to parcels change).
  cmp -s -n "$(stat -c %s "$scratch/ir-before/Polaczen.dat")" "$scratch/ir-before/Polaczen.dat" "$work/dzialki/Polaczen.dat" ||
    fail "the replacement changed a stored ring"
  [ "$(stat -c %s "$work/dzialki/Punkty.dat")" -eq "$(stat -c %s "$scratch/ir-before/Punkty.dat")" ] ||
    fail "the replacement changed the number of point records"
  cmp -s <(ir_point_fields "$scratch/ir-before") <(ir_point_fields "$work/dzialki") ||
    fail "the replacement changed a point record's number, position or attributes"
}

check_import_replace() {
  [ -x "$builder" ] || { echo "xcheck: no $builder, the import with replacement is left out"; return 0; }
  open_fresh_set importreplace
  ir_make_files
  ir_refused
  ir_replace
  [ -z "${XCHECK_KEEP:-}" ] || { mkdir -p "$XCHECK_KEEP" && cp "$scratch"/ir-*.png "$ir_dir"/* "$XCHECK_KEEP/"; } || true
  local set="$work"
  close_set_unchanged "the import with replacement"
  work="$set"
  ir_check_base
  work="$scratch/work"
}
extra_checks+=(check_import_replace)
