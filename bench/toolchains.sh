#!/usr/bin/env bash
# Start-up of the other toolchains' builds, each against an empty program
# made by the same toolchain and linked the same way: the musl build
# (build/musl, static) against a static musl empty C program; the clang +
# libc++ build (build/libcxx) against an empty C++ program linked as it is.
# The word selects 2 names of the typical manifest, as whole_process.sh's
# first row does for the default build; also the page faults of each.
#
#   RUNS=300 ROUNDS=10 bench/toolchains.sh   (after scripts/test_toolchain.sh
#                                             musl and libcxx)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

mkdir -p "$work/typical"
cp "$data/typical.json" "$work/typical/composer.json"

echo "## Other toolchains: symfony/con (2 names) on the typical manifest, $runs runs x $rounds rounds"
echo
echo "| build | floor | floor ms | tabrake ms | wall ratio | CPU ratio | wall ratio per round | floor faults | tabrake faults |"
echo "|---|---|---|---|---|---|---|---|---|"
measure() {  # measure LABEL FLOORNAME FLOOR TABRAKE NAME
  local f m ratio cpu rounds_list
  (cd "$work/typical"
   completion_request "composer require symfony/con"
   [ "$("$4" | wc -l)" -eq 2 ] || { echo "$1: not 2 names" >&2; exit 1; }
   read -r f m ratio cpu rounds_list <<<"$(compare "$5" "$3" "$4")"
   echo "| $1 | $2 | $f | $m | ${ratio}x | ${cpu}x | $rounds_list | $(median_faults "$3") | $(median_faults "$4") |")
}

if [ -x build/musl/tabrake ] && [ -x build/zig/wrappers/x86_64-linux-musl/cc ]; then
  build/zig/wrappers/x86_64-linux-musl/cc -O2 -static -o "$bin/empty_musl" bench/c/empty.c
  measure "musl, static (build/musl)" "static musl empty C" "$bin/empty_musl" \
    "$(realpath build/musl/tabrake)" musl
else
  echo "| musl | not built: scripts/install_zig.sh, scripts/test_toolchain.sh musl |"
fi
if [ -x build/libcxx/tabrake ]; then
  # Linked as build/libcxx links tabrake: static where that build is.
  static=()
  grep -q '^TABRAKE_STATIC_LINKS:INTERNAL=1' build/libcxx/CMakeCache.txt && static=(-static)
  printf 'int main() { return 0; }\n' >"$bin/empty.cc"
  clang++-19 -stdlib=libc++ -O2 "${static[@]}" -o "$bin/empty_libcxx" "$bin/empty.cc"
  measure "clang 19 + libc++ 19 (build/libcxx)" "empty C++, same link" \
    "$bin/empty_libcxx" "$(realpath build/libcxx/tabrake)" libcxx
else
  echo "| clang + libc++ | not built: scripts/test_toolchain.sh libcxx |"
fi
