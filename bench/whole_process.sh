#!/usr/bin/env bash
# Whole-process benchmark: tabrake on the typical manifest against a static
# empty C program (a word that selects 2 names) and against a static C
# program that writes the same 56 lines one write at a time ("update");
# callgrind instruction counts, page faults and peak RSS of each; peak RSS
# and time on the 10 MB manifests.
#
#   TABRAKE=build/bench/tabrake RUNS=300 ROUNDS=10 bench/whole_process.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

mkdir -p "$work/typical"
cp "$data/typical.json" "$work/typical/composer.json"
cd "$work/typical"

few="composer require symfony/con"
update="composer update "

# The outputs must be right before their speed means anything.
completion_request "$update"
"$tabrake" | cmp - "$data/typical_update.txt"
"$bin/write_lines" | cmp - "$data/typical_update.txt"
completion_request "$few"
[ "$("$tabrake" | wc -l)" -eq 2 ] || { echo "few: not 2 names" >&2; exit 1; }

echo "## Typical manifest ($(stat -c %s composer.json) bytes), $runs runs x $rounds rounds"
echo
echo "| run | floor | floor ms | tabrake ms | wall ratio | target | CPU ratio | wall ratio per round |"
echo "|---|---|---|---|---|---|---|---|"
row() {  # row LABEL FLOORNAME TARGET RESULT
  read -r f m ratio cpu rounds_list <<<"$4"
  local verdict=met
  python3 -c "import sys; sys.exit(0 if $ratio <= $3 else 1)" || verdict=MISSED
  echo "| $1 | $2 | $f | $m | ${ratio}x | <= $3x $verdict | ${cpu}x | $rounds_list |"
}
completion_request "$few"
row "symfony/con (2 names)" "static empty C" 1.10 \
  "$(compare few "$bin/empty" "$tabrake")"
completion_request "$update"
row "update (56 names)" "static C, 56 writes" 1.10 \
  "$(compare update "$bin/write_lines" "$tabrake")"

echo
echo "## Instructions (callgrind, user space), page faults (median of 9 runs) and peak RSS"
echo
echo "| program | instructions | x empty | target | page faults | target | peak RSS KiB | target |"
echo "|---|---|---|---|---|---|---|---|"
empty_count=$(instructions "$bin/empty")
counts() {  # counts LABEL TARGET_X FLOOR_FAULTS TARGET_KIB CMD...
  local label=$1 x=$2 floor_faults=$3 kib=$4
  shift 4
  local n rss ratio pf v3=""
  n=$(instructions "$@")
  rss=$(peak_rss "$@")
  pf=$(median_faults "$@")
  if [ "$floor_faults" != - ]; then
    v3="<= $((floor_faults + 3)) "
    if [ "$pf" -le $((floor_faults + 3)) ]; then v3+=met; else v3+=MISSED; fi
  fi
  ratio=$(python3 -c "print(f'{$n / $empty_count:.2f}')")
  local v1="" v2=""
  if [ "$x" != - ]; then
    v1=$(python3 -c "print('<= ${x}x ' + ('met' if $ratio <= $x else 'MISSED'))")
  fi
  if [ "$kib" != - ]; then
    v2=$(python3 -c "print('<= $kib ' + ('met' if $rss <= $kib else 'MISSED'))")
  fi
  echo "| $label | $n | ${ratio}x | $v1 | $pf | $v3 | $rss | $v2 |"
}
empty_faults=$(median_faults "$bin/empty")
lines_faults=$(median_faults "$bin/write_lines")
counts "static empty C" - - - "$bin/empty"
counts "static C, 56 writes" - - - "$bin/write_lines"
completion_request "$few"
counts "tabrake symfony/con" 3 "$empty_faults" 1024 "$tabrake"
completion_request "$update"
counts "tabrake update" - "$lines_faults" 1024 "$tabrake"

echo
echo "## 10 MB manifests: peak RSS (target: file size + 10% + 1 MiB) and time"
echo
echo "| manifest | bytes | word | peak RSS KiB | target KiB | verdict | ms (mean of 10) |"
echo "|---|---|---|---|---|---|---|"
for kind in skipped require strings; do
  mkdir -p "$work/$kind"
  ln -sf "$data/$kind.json" "$work/$kind/composer.json"
  cd "$work/$kind"
  size=$(stat -L -c %s composer.json)
  limit=$(((size + size / 10) / 1024 + 1024))
  for line in "$few" "$update"; do
    completion_request "$line"
    rss=$(peak_rss "$tabrake")
    verdict=met
    [ "$rss" -le "$limit" ] || verdict=MISSED
    ms=$(hyperfine -N -i --style none --warmup 2 --runs 10 \
      --export-json "$work/$kind.json" "$tabrake" >/dev/null 2>&1 &&
      python3 -c "import json; print(f'{json.load(open(\"$work/$kind.json\"))[\"results\"][0][\"mean\"] * 1e3:.2f}')")
    echo "| $kind | $size | ${line#composer } | $rss | $limit | $verdict | $ms |"
  done
done

echo
echo "## Real manifests (bench/gen_data.py links them from ../shared/realworld), $runs runs x $rounds rounds"
echo
# real_run LABEL KIND FLOOR FLOOR_NAME NAMES: one row, for the request set
# up by the caller: the comparison with FLOOR, instructions and peak RSS.
real_run() {
  local f m ratio cpu rounds_list n x shown=${COMP_LINE% }
  read -r f m ratio cpu rounds_list <<<"$(compare "$1_$2" "$3" "$tabrake")"
  n=$(instructions "$tabrake")
  x=$(python3 -c "print(f'{$n / $(instructions "$3"):.2f}')")
  echo "| $1 | $size | \`${shown##* }\` ($5) | $4 | $f | $m | ${ratio}x | ${cpu}x | $rounds_list | $n | ${x}x | $(peak_rss "$tabrake") |"
}
if [ ! -e "$data/real_median.json" ]; then
  echo "Not measured: ../shared/realworld is absent, or bench/gen_data.py has not run since it appeared."
else
  echo "| manifest | bytes | word (names printed) | floor | floor ms | tabrake ms | wall ratio | CPU ratio | wall ratio per round | instructions | x floor | peak RSS KiB |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
  # Each with a word that selects a name or two, and with "update" against
  # a static C program that writes the same names.
  for spec in "real_median composer/" "real_largest symfony/con"; do
    read -r label word <<<"$spec"
    mkdir -p "$work/$label" "$bin/$label"
    ln -sf "$data/$label.json" "$work/$label/composer.json"
    cd "$work/$label"
    size=$(stat -L -c %s composer.json)
    sed 's/.*/"&\\n",/' "$data/${label}_update.txt" >"$bin/$label/lines.inc"
    cc -O2 -static -I"$bin/$label" -o "$bin/$label/write_lines" \
      "$data/../c/write_lines.c"
    names=$(wc -l <"$data/${label}_update.txt")
    completion_request "$update"
    "$tabrake" | cmp - "$data/${label}_update.txt"
    "$bin/$label/write_lines" | cmp - "$data/${label}_update.txt"
    real_run "$label" update "$bin/$label/write_lines" \
      "static C, $names writes" "$names"
    completion_request "composer require $word"
    selected=$("$tabrake" | wc -l)
    [ "$selected" -gt 0 ] || { echo "$label: $word selects nothing" >&2; exit 1; }
    real_run "$label" few "$bin/empty" "static empty C" "$selected"
  done
fi
