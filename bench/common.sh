# shellcheck shell=bash
# Shared by the bench/ scripts (sourced, not run): paths, the floor programs
# and the measuring helpers. See bench/README.md.

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit
data=$PWD/bench/data
work=$data/run
bin=$work/bin
tabrake=$(realpath "${TABRAKE:-build/bench/tabrake}")
runs=${RUNS:-300}
rounds=${ROUNDS:-10}
mkdir -p "$work" "$bin"

# PRIORITY=1 raises the scheduling priority of this session's autogroup
# while measuring (root only), so that other work on a shared machine
# disturbs the ratios less; the old priority is put back on exit.
if [ "${PRIORITY:-0}" = 1 ] && [ -w /proc/self/autogroup ]; then
  old_nice=$(sed -n 's/.*nice //p' /proc/self/autogroup)
  echo -15 >/proc/self/autogroup
  trap 'echo "$old_nice" >/proc/self/autogroup' EXIT
fi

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
cc -O2 -static -pthread -o "$bin/threads" bench/c/threads.c

# completion_request LINE: exports COMP_LINE and COMP_POINT for a cursor at
# the end of LINE (ASCII only, so bytes are characters).
completion_request() {
  export COMP_LINE=$1 COMP_POINT=${#1}
}

# faults CMD...: the minor page faults of CMD (getrusage's ru_minflt,
# through GNU time): the same from run to run, give or take one.
faults() {
  /usr/bin/time -o "$work/faults" -f %R "$@" >/dev/null 2>&1 || true
  tail -1 "$work/faults"
}

# median_faults CMD...: the median of `faults` over 9 runs.
median_faults() {
  for _ in 1 2 3 4 5 6 7 8 9; do faults "$@"; done | sort -n | sed -n 5p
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

# compare NAME FLOOR CMD [HYPERFINE-OPTION...]: times the floor and tabrake
# in one hyperfine run (with any further options given),
# `rounds` times over so that the machine's drift hits both alike, and
# prints: the floor's and tabrake's median wall times (ms, median over the
# rounds), the median over the rounds of the ratio of medians, the same
# ratio for CPU time (user + system, which a busy machine disturbs less),
# and each round's wall ratio. Failing runs are allowed (-i).
compare() {
  local name=$1 floor=$2 cmd=$3 round
  for round in $(seq "$rounds"); do
    hyperfine -N -i --style none --warmup "${WARMUP:-50}" --runs "$runs" \
      --export-json "$work/$name.$round.json" "${@:4}" \
      -n floor "$floor" -n tabrake "$cmd" >/dev/null 2>&1
  done
  python3 - "$work/$name" "$rounds" <<'EOF'
import json, statistics, sys
prefix, rounds = sys.argv[1], int(sys.argv[2])
wall, cpu, floors, mine = [], [], [], []
for r in range(1, rounds + 1):
    floor, tab = json.load(open(f"{prefix}.{r}.json"))["results"][:2]
    wall.append(tab["median"] / floor["median"])
    cpu.append((tab["user"] + tab["system"]) /
               (floor["user"] + floor["system"]))
    floors.append(floor["median"])
    mine.append(tab["median"])
print(f"{statistics.median(floors) * 1e3:.3f} "
      f"{statistics.median(mine) * 1e3:.3f} "
      f"{statistics.median(wall):.3f} {statistics.median(cpu):.3f} "
      + ",".join(f"{x:.2f}" for x in wall))
EOF
}
