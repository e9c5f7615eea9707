# Shared by the bench/ scripts (sourced, not run): paths, the floor programs
# and the measuring helpers. See bench/README.md.

cd "$(dirname "${BASH_SOURCE[0]}")/.."
data=$PWD/bench/data
work=$data/run
bin=$work/bin
tabrake=$(realpath "${TABRAKE:-build/bench/tabrake}")
runs=${RUNS:-1000}
rounds=${ROUNDS:-3}
mkdir -p "$work" "$bin"

if [ ! -x "$tabrake" ]; then
  echo "no tabrake at $tabrake: build it, or set TABRAKE=path" >&2
  exit 2
fi
[ -f "$data/typical.json" ] || bench/gen_data.py

# The floors: static C programs built the way a C programmer would.
sed 's/.*/"&\\n",/' "$data/typical_update.txt" >"$bin/lines.inc"
cc -O2 -static -o "$bin/empty" bench/c/empty.c
cc -O2 -static -I"$bin" -o "$bin/write_lines" bench/c/write_lines.c
cc -O2 -static -o "$bin/seq_search" bench/c/seq_search.c

# completion_request LINE: exports COMP_LINE and COMP_POINT for a cursor at
# the end of LINE (ASCII only, so bytes are characters).
completion_request() {
  export COMP_LINE=$1 COMP_POINT=${#1}
}

# instructions CMD...: the user-space instructions that CMD executes, as
# counted by callgrind (the same on every run, however noisy the machine).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 \
    >/dev/null | sed -n 's/.*Collected : //p'
}

# peak_rss CMD...: the peak resident set of CMD in KiB (getrusage's
# ru_maxrss, through GNU time).
peak_rss() {
  /usr/bin/time -o "$work/rss" -f %M "$@" >/dev/null 2>&1 || true
  tail -1 "$work/rss"
}

# threads CMD...: how many threads CMD starts (clone calls, as strace sees).
threads() {
  strace -f -qq -e trace=clone,clone3 -o "$work/strace" "$@" >/dev/null \
    2>&1 || true
  grep -c 'clone' "$work/strace" || true
}

# compare NAME FLOOR CMD: times the floor and tabrake in one hyperfine run,
# `rounds` times over, and prints the median ratio of medians (and each
# round's), with the means beside them. Failing runs are allowed (-i).
compare() {
  local name=$1 floor=$2 cmd=$3 round
  for round in $(seq "$rounds"); do
    hyperfine -N -i --style none --warmup "${WARMUP:-50}" --runs "$runs" \
      --export-json "$work/$name.$round.json" \
      -n floor "$floor" -n tabrake "$cmd" >/dev/null 2>&1
  done
  python3 - "$work/$name" "$rounds" <<'EOF'
import json, statistics, sys
prefix, rounds = sys.argv[1], int(sys.argv[2])
ratios, rows = [], []
for r in range(1, rounds + 1):
    results = json.load(open(f"{prefix}.{r}.json"))["results"]
    floor, mine = results[0], results[1]
    ratios.append(mine["median"] / floor["median"])
    rows.append((floor["median"], mine["median"], floor["mean"], mine["mean"]))
best = statistics.median(ratios)
f = statistics.median(r[0] for r in rows) * 1e3
m = statistics.median(r[1] for r in rows) * 1e3
fm = statistics.median(r[2] for r in rows) * 1e3
mm = statistics.median(r[3] for r in rows) * 1e3
print(f"{f:.3f} {m:.3f} {best:.3f} {fm:.3f} {mm:.3f} "
      + ",".join(f"{x:.2f}" for x in ratios))
EOF
}
