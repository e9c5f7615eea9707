#!/usr/bin/env bash
# Builds tabrake and completes `composer update ` and `composer update sym`
# in the bundled example project, as bash would.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build "$root/build/default" --target tabrake
cd "$root/examples/demo"
for line in 'composer update ' 'composer update sym'; do
  echo "\$ COMP_LINE='$line' COMP_POINT=${#line} tabrake"
  COMP_LINE="$line" COMP_POINT=${#line} "$root/build/default/tabrake"
done
