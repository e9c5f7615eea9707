#!/usr/bin/env bash
# Large skipped values, whole process: `composer update sym` on the 10 MB
# manifests whose bulk is one skipped member (skipped.json; big_extra.json,
# the same with one value 70 levels deep at the member's end) and on a
# project whose lock's packages hold the same shapes (shapes.lock: escapes,
# numbers, nested objects), against a static program that reads the same
# files into RapidJSON DOM documents and prints the same names
# (rapidjson_completer.cc). hyperfine rounds as in whole_process.sh, and
# callgrind instructions per input byte: a reading that starts a value
# again shows as a jump there. Then peak RSS on a lock whose one package
# holds a 300 MB string (STRING_MB= sets its size).
#
#   TABRAKE=build/bench/tabrake RUNS=20 ROUNDS=3 bench/skipped.sh
set -euo pipefail
RUNS=${RUNS:-20} ROUNDS=${ROUNDS:-3} WARMUP=${WARMUP:-3}
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
[ -f "$data/big_extra.json" ] && [ -f "$data/shapes.lock" ] || bench/gen_data.py
# RapidJSON with its SSE2 scanning, which every x86-64 has.
g++ -std=c++20 -O2 -static -DRAPIDJSON_SSE2 -o "$bin/rapidjson_completer" \
  bench/rapidjson_completer.cc

mkdir -p "$work/skipped-home"
unset COMPOSER COMPOSER_HOME COMPOSER_CACHE_DIR XDG_CACHE_HOME XDG_CONFIG_HOME
export HOME=$work/skipped-home TABRAKE_SHELL=bash
completion_request "composer update sym"

echo "## composer update sym: large skipped values, $runs runs x $rounds rounds"
echo
echo "| input | bytes | names | RapidJSON DOM ms | tabrake ms | wall ratio | CPU ratio | wall ratio per round | tabrake instructions | per byte | RapidJSON DOM instructions | per byte | peak RSS KiB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for input in skipped.json big_extra.json shapes.lock; do
  project=$work/skipped-${input%.*}
  mkdir -p "$project"
  if [ "$input" = shapes.lock ]; then
    echo '{"require": {}}' >"$project/composer.json"
    ln -sf "$data/$input" "$project/composer.lock"
    size=$(stat -L -c %s "$project/composer.lock")
  else
    ln -sf "$data/$input" "$project/composer.json"
    size=$(stat -L -c %s "$project/composer.json")
  fi
  cd "$project"
  # The outputs must be right before their speed means anything.
  "$tabrake" >"$work/skipped.tabrake"
  "$bin/rapidjson_completer" | cmp - "$work/skipped.tabrake"
  read -r f m ratio cpu rounds_list <<<"$(compare "skipped_${input%.*}" \
    "$bin/rapidjson_completer" "$tabrake")"
  n=$(instructions "$tabrake")
  peer_n=$(instructions "$bin/rapidjson_completer")
  per_byte() { python3 -c "print(f'{$1 / $size:.2f}')"; }
  echo "| $input | $size | $(wc -l <"$work/skipped.tabrake") | $f | $m | ${ratio}x | ${cpu}x | $rounds_list | $n | $(per_byte "$n") | $peer_n | $(per_byte "$peer_n") | $(peak_rss "$tabrake") |"
done

echo
echo "## A lock whose one package holds a ${STRING_MB:-300} MB string"
echo
project=$work/skipped-long-string
mkdir -p "$project"
cd "$project"
echo '{"require": {"acme/first": "*"}}' >composer.json
python3 - "${STRING_MB:-300}" <<'PY'
import sys
with open("composer.lock", "w") as lock:
    lock.write('{"packages": [{"name": "acme/first", "description": "')
    for _ in range(int(sys.argv[1])):
        lock.write("abcdefghij" * 100_000)
    lock.write('"}, {"name": "acme/second"}], "packages-dev": []}\n')
PY
completion_request "composer update "
"$tabrake" | cmp - <(printf 'acme/first\nacme/second\n')
/usr/bin/time -o "$work/long-string" -f "%M %e" "$tabrake" >/dev/null
read -r rss seconds <"$work/long-string"
echo "| lock bytes | peak RSS KiB | seconds |"
echo "|---|---|---|"
echo "| $(stat -c %s composer.lock) | $rss | $seconds |"
rm composer.lock
