#!/usr/bin/env bash
# Builds tabrake and runs every test: `scripts/test.sh [preset]`, where the
# preset is ci (the default: warnings as errors, benchmarks built),
# default, asan or tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --workflow --preset "${1:-ci}"
