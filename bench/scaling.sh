#!/usr/bin/env bash
# Scaling: decode time against manifest size (10 KB to 100 MB) and search
# time against the working directory's entries (1,000 to 100,000; 1,000,000
# with BIG=1), drawn by gnuplot into bench/scaling.png.
#
#   TABRAKE=build/bench/tabrake DECODE_BENCH=build/bench/bench/decode_bench \
#     bench/scaling.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
decode_bench=$(realpath "${DECODE_BENCH:-build/bench/bench/decode_bench}")
big=${BIG:-0}

[ -f "$data/scale_require_100M.json" ] || bench/gen_data.py --scaling
if [ "$big" = 1 ]; then
  bench/gen_data.py --search --big >/dev/null
else
  bench/gen_data.py --search >/dev/null
fi

"$decode_bench" --scaling="$work/scaling_decode.tsv" \
  --benchmark_min_time=0.2 >/dev/null

completion_request "composer require symfony/con"
sizes="1000 10000 100000"
[ "$big" = 1 ] && sizes="$sizes 1000000"
echo "# entries tabrake_ms sequential_ms" >"$work/scaling_search.tsv"
for n in $sizes; do
  cd "$data/search/n${n}_none"
  result=$(runs=$((n >= 1000000 ? 5 : 20)) rounds=1 compare "scale_$n" \
    "$bin/seq_search" "$tabrake")
  read -r floor mine _ <<<"$result"
  echo "$n $mine $floor" >>"$work/scaling_search.tsv"
done
cd "$data/../.."

echo "## Decode time against manifest size"
echo
echo "| manifest | bytes | reader | ms | MB/s |"
echo "|---|---|---|---|---|"
grep -v '^#' "$work/scaling_decode.tsv" | while read -r name bytes seconds mbps; do
  IFS=/ read -r _ kind _ reader <<<"$name"
  ms=$(python3 -c "print(f'{$seconds * 1e3:.3f}')")
  echo "| $kind | $bytes | $reader | $ms | $mbps |"
done
echo
echo "## Search time against entries (no match)"
echo
echo "| entries | tabrake ms | sequential C ms | ratio |"
echo "|---|---|---|---|"
grep -v '^#' "$work/scaling_search.tsv" | while read -r n mine floor; do
  echo "| $n | $mine | $floor | $(python3 -c "print(f'{$mine / $floor:.2f}x')") |"
done

# One file per curve, so that gnuplot joins each curve's points.
for kind in skipped require; do
  for reader in tabrake rapidjson_reader; do
    grep "^scale/$kind/.*/$reader " "$work/scaling_decode.tsv" \
      >"$work/decode_${kind}_$reader.tsv" || true
  done
done
gnuplot -e "dir='$work'" -e "out='$PWD/bench/scaling.png'" bench/scaling.gp
echo
echo "plot: bench/scaling.png"
