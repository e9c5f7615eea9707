#!/usr/bin/env bash
# An install from source and scripts/uninstall.sh: every file goes, the
# folders the install created go, and those that were there before stay,
# under a DESTDIR that already holds zsh's site-functions and bin/.
#   tests/uninstall_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
mkdir -p "$destdir/usr/local/share/zsh/site-functions" "$destdir/usr/local/bin"
before=$(cd "$destdir" && find . | sort)
rm -f "$build/install_created_dirs.txt"
for _ in 1 2; do  # a second install keeps what the first created
  DESTDIR=$destdir "$cmake" --install "$build" --prefix /usr/local >/dev/null
done
[ -e "$destdir/usr/local/share/tabrake/tabrake.bash" ] || { echo "not installed" >&2; exit 1; }
DESTDIR=$destdir "$source/scripts/uninstall.sh" "$build" >/dev/null
after=$(cd "$destdir" && find . | sort)
if [ "$before" != "$after" ]; then
  echo "left behind or removed:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
