#!/usr/bin/env bash
# Builds tabrake with one of the other toolchains' presets and runs what
# runs here: `scripts/test_toolchain.sh PRESET`, where PRESET is libcxx
# (clang 19 and libc++ 19), musl (static, x86_64 Linux) or macos-x86_64 and
# macos-aarch64 (compiled and linked only). The unit and engine tests run
# for the Linux ones; the sanitizer and fuzz builds stay with GCC and clang
# on glibc. The musl and macOS presets need scripts/install_zig.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
build=build/$preset
fail() { echo "test_toolchain $preset: $*" >&2; exit 1; }
start=$SECONDS

cmake --preset "$preset" >/dev/null
case $preset in
  macos-*)
    cmake --build "$build" --target tabrake
    # A Mach-O executable of the preset's architecture: magic 0xfeedfacf,
    # then the CPU type (x86_64 0x01000007, arm64 0x0100000c).
    header=$(od -An -tx4 -N8 "$build/tabrake" | tr -s ' ')
    case $preset in
      macos-x86_64) [ "$header" = " feedfacf 01000007" ] ;;
      macos-aarch64) [ "$header" = " feedfacf 0100000c" ] ;;
    esac || fail "not a Mach-O executable for $preset: $header"
    ;;
  *)
    cmake --build "$build" --target tabrake tabrake_tests
    if [ "$preset" = musl ]; then
      readelf -lW "$build/tabrake" | grep -q INTERP &&
        fail "the musl executable is not static"
    fi
    "$build/tabrake_tests" --gtest_brief=1
    ;;
esac
echo "test_toolchain $preset: passed in $((SECONDS - start)) s"
