#!/usr/bin/env bash
# Checks the RPM of a build tree without installing it (Debian has no
# Fedora to install it into): its metadata, that it holds the files of the
# .deb in Fedora's folders, the bash loader as a config file, and that it
# claims none of the folders Fedora's own packages own.
#
# Usage: scripts/check_rpm.sh [BUILD_DIR]   (BUILD_DIR: build/ci; needs rpm)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
fail() { echo "check_rpm: $*" >&2; exit 1; }
command -v rpmbuild >/dev/null || fail "rpmbuild is missing (Debian's rpm package)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G RPM -B "$work" --config "$build/CPackConfig.cmake" >"$work/log" 2>&1 ||
  fail "cpack failed: $(cat "$work/log")"
rpm=$(echo "$work"/tabrake-*.rpm)
[ -f "$rpm" ] || fail "cpack made no package"
query() { rpm -qp --nosignature "$@" "$rpm" 2>/dev/null; }

[ "$(query --qf '%{LICENSE}')" = MIT ] || fail "licence: $(query --qf '%{LICENSE}')"
[ "$(query --qf '%{SUMMARY}')" = "fast package-name completion for Composer" ] ||
  fail "summary: $(query --qf '%{SUMMARY}')"
query --qf '%{DESCRIPTION}' | grep -q '^tabrake completes the package names' ||
  fail "description: $(query --qf '%{DESCRIPTION}')"

# Every path the package claims, directories included.
got=$(query --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' | sort -k2)
expected="-rw-r--r-- /etc/bash_completion.d/tabrake
-rwxr-xr-x /usr/bin/tabrake
drwxr-xr-x /usr/share/doc/tabrake
-rw-r--r-- /usr/share/doc/tabrake/copyright
-rw-r--r-- /usr/share/fish/vendor_completions.d/composer.fish
-rw-r--r-- /usr/share/fish/vendor_completions.d/composer.phar.fish
-rw-r--r-- /usr/share/fish/vendor_completions.d/php.fish
-rw-r--r-- /usr/share/fish/vendor_conf.d/tabrake.fish
-rw-r--r-- /usr/share/man/man1/tabrake.1.gz
drwxr-xr-x /usr/share/tabrake
-rw-r--r-- /usr/share/tabrake/tabrake.bash
-rw-r--r-- /usr/share/tabrake/tabrake.fish
-rw-r--r-- /usr/share/tabrake/tabrake.zsh
-rw-r--r-- /usr/share/zsh/site-functions/_composer
-rw-r--r-- /usr/share/zsh/site-functions/_php"
[ "$got" = "$expected" ] || fail "files:
$(diff <(echo "$expected") <(echo "$got") || true)"
[ "$(query -c)" = /etc/bash_completion.d/tabrake ] ||
  fail "config files: $(query -c)"
query --qf '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' |
  grep -qx 'cn /etc/bash_completion.d/tabrake' ||
  fail "the bash loader is not %config(noreplace)"

# The same files as the .deb, but for zsh's folder.
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/log" 2>&1 ||
  fail "cpack failed: $(cat "$work/log")"
deb_files=$(dpkg-deb -c "$work"/tabrake_*.deb | awk '$1 !~ /^d/ {print substr($6, 2)}' |
  sed 's|/zsh/vendor-completions/|/zsh/site-functions/|' | sort)
rpm_files=$(echo "$expected" | awk '$1 !~ /^d/ {print $2}' | sort)
[ "$deb_files" = "$rpm_files" ] || fail "the .deb and the .rpm differ:
$(diff <(echo "$deb_files") <(echo "$rpm_files") || true)"
echo "check_rpm: all good"
