#!/usr/bin/env bash
# The names index, whole process: `composer require <Tab>`
# (TABRAKE_SHELL=bash) in a Laravel project of ../shared/realworld-lock
# (001, 602 KB lock) with a names index of 400,000 names (Packagist's
# size, some 10 MB), against the same Tab in the same project without the
# index (the lock's installed names alone): one hyperfine run, the index
# removed before each run of the peer and linked back before each of
# tabrake's (--prepare, untimed), so that the two differ in nothing else.
# The index is written by tabrake's own refresh, from a stand-in for
# Composer that prints the names. Two words: "symfony/" (a typed vendor)
# and nothing typed (the whole budget, 5,000 names, against the lock's
# ~200). Rounds as in lock.sh; callgrind instruction counts, page faults
# (median of 9) and peak RSS.
#
#   TABRAKE=build/bench/tabrake RUNS=300 ROUNDS=10 bench/names_index.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
locks=$(realpath "${LOCKS:-../shared/realworld-lock}")
[ -e "$locks/001/composer.lock" ] || { echo "no $locks/001/composer.lock" >&2; exit 2; }

project=$work/index-project
rm -rf "$project" "$work/index-cache" "$work/index-home"
mkdir -p "$project" "$work/index-home" "$work/index-cache"
ln -s "$locks/001/composer.json" "$project/composer.json"
ln -s "$locks/001/composer.lock" "$project/composer.lock"

# 400,000 names of Packagist's shape, from a fixed seed: some 40,000
# vendors, 300 of symfony's, and the lock's own; one a line, and as
# Composer lists them (show --name-only --format=json).
python3 - "$work/index-names.txt" "$locks/001/composer.lock" "$work/index-names.json" <<'PY'
import json, random, sys
rng = random.Random(7)
syllables = ["la", "ra", "vel", "sym", "fo", "ny", "mo", "no", "log", "gu",
             "zz", "le", "doc", "trine", "php", "unit", "web", "pack", "ex",
             "ten", "sion", "bun", "dle", "core", "kit", "lab", "io", "net"]
def word():
    return "".join(rng.choice(syllables) for _ in range(rng.randint(2, 4)))
lock = json.load(open(sys.argv[2]))
names = {p["name"] for key in ("packages", "packages-dev") for p in lock[key]}
names |= {"symfony/" + word() + "-" + word() for _ in range(300)}
vendors = [word() + rng.choice(["", "-dev", "hq", "io"]) for _ in range(40000)]
while len(names) < 400000:
    names.add(rng.choice(vendors) + "/" + word() + "-" + word())
open(sys.argv[1], "w").write("".join(n + "\n" for n in names))
json.dump({"available": [{"name": n} for n in names]}, open(sys.argv[3], "w"),
          indent=4)
PY
cat >"$bin/composer" <<SH
#!/bin/sh
exec cat '$work/index-names.json'
SH
chmod +x "$bin/composer"

unset COMPOSER COMPOSER_HOME COMPOSER_CACHE_DIR XDG_CONFIG_HOME
export HOME=$work/index-home XDG_CACHE_HOME=$work/index-cache TABRAKE_SHELL=bash
completion_request "composer require symfony/"
# The refresh, as the first Tab starts it, with the stand-in first on PATH.
cd "$project"
PATH=$bin:$PATH "$tabrake" >/dev/null || true
for _ in $(seq 600); do
  ls "$XDG_CACHE_HOME"/tabrake/*.names >/dev/null 2>&1 && break
  sleep 0.1
done
index=$(ls "$XDG_CACHE_HOME"/tabrake/*.names)
# Measured without refreshes: without the index a Tab would start one.
export TABRAKE_INDEX_MAX_AGE=off
# Both idempotent, as --prepare runs them before every run: the index goes
# and comes back as a link to the same file, whose pages stay cached.
ln -f "$index" "$index.kept"
hide="rm -f $index"
show="ln -f $index.kept $index"
without() { $hide; "$tabrake"; $show; }

# The answers must be right before their speed means anything.
"$tabrake" >"$work/index-with.out"
without >"$work/index-without.out"
python3 - "$work/index-with.out" "$work/index-without.out" "$work/index-names.txt" <<'PY'
import sys
mine, plain = (open(p).read().split() for p in sys.argv[1:3])
names = {n.strip() for n in open(sys.argv[3])}
expected = {n for n in names if n.startswith("symfony/")}
assert set(plain) <= set(mine), "the lock's names missing"
assert expected <= set(mine), "the index's names missing"
PY

# compare_index NAME: compare's figures (common.sh) for the Tab without the
# index (the floor) and with it: each run's --prepare hides or shows it.
compare_index() {
  compare "$1" "$tabrake" "$tabrake" --prepare "$hide" --prepare "$show"
}

echo "## composer require <Tab> with a 400,000-name index, $runs runs x $rounds rounds"
echo
echo "Index: $(($(wc -l <"$index") - 1)) names, $(stat -c %s "$index") bytes."
echo
echo "| word | names without the index | names with it | without ms | with ms | wall ratio | target | CPU ratio | wall ratio per round |"
echo "|---|---|---|---|---|---|---|---|---|"
for word in "symfony/" ""; do
  completion_request "composer require $word"
  label=vendor
  [ -n "$word" ] || label=all
  count_without=$(without | wc -l)
  count_with=$("$tabrake" | wc -l)
  read -r f m ratio cpu rounds_list <<<"$(compare_index "index-$label")"
  goal="<= 1.30x met"
  if [ -z "$word" ]; then
    goal="none (context)"
  elif ! python3 -c "import sys; sys.exit(0 if $ratio <= 1.30 else 1)"; then
    goal="<= 1.30x MISSED"
  fi
  echo "| \"$word\" | $count_without | $count_with | $f | $m | ${ratio}x | $goal | ${cpu}x | $rounds_list |"
done

echo
echo "## Instructions (callgrind), page faults (median of 9) and peak RSS"
echo
echo "| index | word | instructions | page faults | peak RSS KiB |"
echo "|---|---|---|---|---|"
for word in "symfony/" ""; do
  completion_request "composer require $word"
  $hide
  echo "| without | \"$word\" | $(instructions "$tabrake") | $(median_faults "$tabrake") | $(peak_rss "$tabrake") |"
  $show
  echo "| with | \"$word\" | $(instructions "$tabrake") | $(median_faults "$tabrake") | $(peak_rss "$tabrake") |"
done
