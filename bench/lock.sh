#!/usr/bin/env bash
# Lock reading, whole process: `composer update <Tab>` as the bash function
# asks for it (TABRAKE_SHELL=bash), in two projects of
# ../shared/realworld-lock: the largest lock (065, 3.4 MB, 1,574 names)
# against a program that reads the same lock with simdjson On Demand and
# prints the same names (lock_names_peer, built by bench/CMakeLists.txt),
# and a typical Laravel lock (001, 602 KB, 202 names) against the static empty C
# program. tabrake also reads composer.json and sorts the names. hyperfine rounds as in whole_process.sh; callgrind instruction
# counts, page faults (median of 9) and peak RSS of each program; and the
# peer's own floor, an empty program that loads the same shared libraries
# (Debian has no static simdjson).
#
#   TABRAKE=build/bench/tabrake PEER=build/bench/bench/lock_names_peer \
#     RUNS=300 ROUNDS=10 bench/lock.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
locks=$(realpath "${LOCKS:-../shared/realworld-lock}")
peer=$(realpath "${PEER:-$(dirname "$tabrake")/bench/lock_names_peer}")
for needed in "$locks/065/composer.lock" "$locks/001/composer.lock" "$peer"; do
  [ -e "$needed" ] || { echo "no $needed" >&2; exit 2; }
done

# The peer's floor: the empty program, linked as the peer is.
cc -O2 -o "$bin/empty_simdjson" bench/c/empty.c -Wl,--no-as-needed -lsimdjson

# No cache and no settings of Composer's: the names come from the lock.
mkdir -p "$work/lock-home"
unset COMPOSER COMPOSER_HOME COMPOSER_CACHE_DIR XDG_CACHE_HOME XDG_CONFIG_HOME
export HOME=$work/lock-home TABRAKE_SHELL=bash
completion_request "composer update "
declare -A extra

# The outputs must be right before their speed means anything. The peer
# prints the lock's names in the lock's order; tabrake prints them in byte
# order, with the requirements of composer.json that the lock lacks among
# them (it also reads composer.json): every name of the peer's must be in
# tabrake's answer, and nothing else but those requirements.
for project in 065 001; do
  cd "$locks/$project"
  "$tabrake" >"$work/lock-$project.tabrake"
  "$peer" >"$work/lock-$project.peer"
  python3 - "$work/lock-$project.tabrake" "$work/lock-$project.peer" <<'EOF'
import json, sys
mine = open(sys.argv[1]).read().splitlines()
peer = open(sys.argv[2]).read().splitlines()
manifest = json.load(open("composer.json"))
required = {name for section in ("require", "require-dev")
            for name in manifest.get(section, {}) if "/" in name}
assert mine == sorted(set(mine), key=str.encode), "not in byte order"
assert set(peer) <= set(mine), "names of the lock missing"
assert set(mine) - set(peer) <= required, "names from nowhere"
EOF
  extra[$project]=$(($(wc -l <"$work/lock-$project.tabrake") - $(sort -u "$work/lock-$project.peer" | wc -l)))
done

echo "## composer update <Tab> on a lock, $runs runs x $rounds rounds"
echo
echo "| project | lock bytes | names (+ tabrake's from composer.json) | floor | floor ms | tabrake ms | wall ratio | target | CPU ratio | wall ratio per round |"
echo "|---|---|---|---|---|---|---|---|---|---|"
row() {  # row PROJECT FLOOR_NAME TARGET RESULT
  local f m ratio cpu rounds_list verdict=met
  read -r f m ratio cpu rounds_list <<<"$4"
  python3 -c "import sys; sys.exit(0 if $ratio <= $3 else 1)" || verdict=MISSED
  echo "| $1 | $(stat -c %s "$locks/$1/composer.lock") | $(wc -l <"$work/lock-$1.peer") (+${extra[$1]}) | $2 | $f | $m | ${ratio}x | <= $3x $verdict | ${cpu}x | $rounds_list |"
}
cd "$locks/065"
row 065 "simdjson On Demand (dynamic)" 1.00 "$(compare lock065 "$peer" "$tabrake")"
cd "$locks/001"
row 001 "static empty C" 1.30 "$(compare lock001 "$bin/empty" "$tabrake")"
# The same peer and floors, as context: how much of the peer is its start-up.
read -r f m ratio cpu rounds_list <<<"$(compare loader "$bin/empty" "$bin/empty_simdjson")"
echo
echo "The peer's start-up: the empty program linked against simdjson takes $m ms against $f ms for the static one (${ratio}x, CPU ${cpu}x)."

echo
echo "## Instructions (callgrind, user space, the dynamic loader's included), page faults (median of 9) and peak RSS"
echo
echo "| program | project | instructions | page faults | peak RSS KiB |"
echo "|---|---|---|---|---|"
counts() {  # counts LABEL PROJECT CMD
  cd "$locks/$2"
  echo "| $1 | $2 | $(instructions "$3") | $(median_faults "$3") | $(peak_rss "$3") |"
}
counts "static empty C" 001 "$bin/empty"
counts "empty C, linked as the peer" 001 "$bin/empty_simdjson"
for project in 065 001; do
  counts "simdjson On Demand peer" "$project" "$peer"
  counts "tabrake" "$project" "$tabrake"
done
