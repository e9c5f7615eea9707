#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy's checks, warnings as errors) over the
# program's and the tests' C++ files with the compile commands of a build
# tree: `scripts/check_tidy.sh [build/ci]`. It needs a clang-tidy that
# reads C++23 (Debian's clang-tidy-19). CI runs it (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
tidy=$(command -v clang-tidy-19 || true)
if [ -z "$tidy" ]; then
  echo "no clang-tidy-19: run scripts/setup.sh" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure $build first" >&2
  exit 2
fi
mapfile -t files < <(git ls-files 'base/*.cc' 'json/*.cc' 'composer/*.cc' \
  'command_line/*.cc' 'plain/*.cc' 'program/*.cc' 'tests/*.cc')
# Two at a time: the machine's other work keeps the rest. The compile
# commands are GCC's, so a warning option only GCC knows is not an error.
printf '%s\n' "${files[@]}" |
  xargs -P 2 -n 4 "$tidy" -p "$build" --quiet --warnings-as-errors='*' \
    --extra-arg=-Wno-unknown-warning-option
