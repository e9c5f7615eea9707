#!/usr/bin/env bash
# Undoes `cmake --install BUILD_DIR`: removes the files the install wrote
# (BUILD_DIR/install_manifest.txt), then the folders it created for them
# (BUILD_DIR/install_created_dirs.txt) where they are empty now, deepest
# first. Folders that were there before the install stay. Both lists name
# paths without DESTDIR; set it as for the install.
#
#   sudo scripts/uninstall.sh build/default
set -euo pipefail
build=${1:-build/default}
root=${DESTDIR:-}
manifest=$build/install_manifest.txt
[ -f "$manifest" ] || { echo "no $manifest: nothing installed from $build" >&2; exit 1; }
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] && rm -fv -- "$root$file"
done <"$manifest"
created=$build/install_created_dirs.txt
if [ -f "$created" ] && [ "$(head -n 1 "$created")" != "destdir=$root" ]; then
  echo "$created is of an install into another DESTDIR: no folder removed" >&2
elif [ -f "$created" ]; then
  # Longest paths first: a folder before the one that holds it.
  tail -n +2 "$created" | awk 'NF { print length, $0 }' | sort -rn | cut -d' ' -f2- |
    while IFS= read -r dir; do
      if [ -d "$root$dir" ] && [ -z "$(ls -A -- "$root$dir")" ]; then
        rmdir -v -- "$root$dir"
      fi
    done
  rm -f -- "$created"
fi
