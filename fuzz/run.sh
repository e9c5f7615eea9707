#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan; build/fuzz) and
# runs each for the given number of seconds on a fresh corpus made from the
# seeds: `fuzz/run.sh SECONDS [TARGET...]`. A crash or a broken property
# leaves its input in build/fuzz/artifacts/ and makes the script fail; turn
# it into a regression case in the test suite.
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decode_manifest completion_word metadata_versions)

build=$root/build/fuzz
cmake --preset fuzz -S "$root" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzzer}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tabrake-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
# Optional seeds beside the repository: JSONTestSuite's texts and the
# real-world manifests. Fuzzing goes on without them, with a note.
shared_seeds=("$root/../shared/jsontestsuite/test_parsing"
              "$root/../shared/realworld/manifests")

status=0
for target in "${targets[@]}"; do
  corpus=$work/$target
  mkdir -p "$corpus"
  cp "$root/fuzz/seeds/$target"/* "$corpus/"
  options=()
  if [ "$target" = decode_manifest ]; then
    for seeds in "${shared_seeds[@]}"; do
      if [ -d "$seeds" ]; then
        cp "$seeds"/* "$corpus/"
      else
        echo "== $seeds is absent: fuzzing without those seeds"
      fi
    done
    options+=(-dict="$root/fuzz/decode_manifest.dict" -max_len=4096)
  elif [ "$target" = metadata_versions ]; then
    options+=(-dict="$root/fuzz/decode_manifest.dict" -max_len=4096)
  fi
  echo "== fuzzing $target for $seconds s"
  if ! "$build/fuzz/${target}_fuzzer" "${options[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$corpus" >"$work/$target.log" 2>&1; then
    status=1
    tail -n 40 "$work/$target.log"
    echo "== $target: FAILED; inputs in $build/artifacts/"
    continue
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/$target.log" |
    sed "s/^/$target /"
  echo "== $target: no crash, every property held"
done
exit $status
