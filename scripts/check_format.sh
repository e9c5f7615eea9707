#!/usr/bin/env bash
# Checks that every C and C++ file of the repository is as clang-format
# writes it by .clang-format, printing each difference; `--fix` rewrites
# the files instead. The generated tables (*.inc) are left as their
# scripts write them. CI runs the check (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-19 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "no clang-format: run scripts/setup.sh" >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cc' '*.h' '*.c')
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
else
  "$format" --dry-run -Werror "${files[@]}"
fi
