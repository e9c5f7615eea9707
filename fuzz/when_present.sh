#!/bin/sh
# `when_present.sh PATH... -- COMMAND [ARG...]`: runs COMMAND when every PATH
# exists; otherwise names the first one absent and exits with 77, which the
# test suite counts as skipped. For tests of optional data that lives beside
# the repository, not in it.
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
  if [ ! -e "$1" ]; then
    echo "skipped: $1 is absent (optional data beside this checkout)"
    exit 77
  fi
  shift
done
[ "$#" -gt 1 ] || { echo "usage: $0 PATH... -- COMMAND [ARG...]" >&2; exit 2; }
shift
exec "$@"
