#!/usr/bin/env bash
# Search benchmark: tabrake's threaded search one level down against a
# sequential readdir + stat loop in C, over a working directory of 100,000
# entries (no match; the match listed last), and tabrake on a 20-entry
# directory against a static C program that starts and joins one thread per
# processor. Also counts the page faults and the threads that each path
# starts.
#
#   TABRAKE=build/bench/tabrake RUNS=10 ROUNDS=5 bench/search.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${RUNS:-10}
rounds=${ROUNDS:-5}
export WARMUP=${WARMUP:-3}
[ -d "$data/search/n100000_last" ] || bench/gen_data.py --search

completion_request "composer require symfony/con"

echo "## Search, $runs runs x $rounds rounds"
echo
echo "| working directory | floor | floor ms | tabrake ms | wall ratio | target | CPU ratio | wall ratio per round |"
echo "|---|---|---|---|---|---|---|---|"
row() {  # row LABEL FLOORNAME TARGET RESULT
  read -r f m ratio cpu rounds_list <<<"$4"
  local verdict=""
  if [ "$3" != - ]; then
    verdict=met
    python3 -c "import sys; sys.exit(0 if $ratio <= $3 else 1)" ||
      verdict=MISSED
    verdict="<= $3x $verdict"
  fi
  echo "| $1 | $2 | $f | $m | ${ratio}x | $verdict | ${cpu}x | $rounds_list |"
}
for label in none last; do
  cd "$data/search/n100000_$label"
  row "100,000 entries, match $label" "sequential C loop" 0.70 \
    "$(compare "search_$label" "$bin/seq_search" "$tabrake")"
done
cd "$data/search/n20_last"
runs=${RUNS20:-300}
rounds=${ROUNDS20:-10}
export WARMUP=50
row "20 entries, match last" "static C, a thread per processor" 1.15 \
  "$(compare search_20 "$bin/threads" "$tabrake")"

echo
echo "## Threads started and page faults (median of 9 runs)"
echo
echo "| run | clone calls | page faults |"
echo "|---|---|---|"
cd "$data/search/n20_last"
echo "| static C, a thread per processor | $(threads "$bin/threads") | $(median_faults "$bin/threads") |"
echo "| static empty C | 0 | $(median_faults "$bin/empty") |"
cd "$(dirname "$(ls "$data"/search/n20_last/*/composer.json)")"
echo "| tabrake, manifest read directly | $(threads "$tabrake") | $(median_faults "$tabrake") |"
cd "$data/search/n20_last"
echo "| tabrake, search (20 entries) | $(threads "$tabrake") | $(median_faults "$tabrake") |"
