#!/usr/bin/env bash
# Checks the Debian package of a build tree against Debian's composer
# package, on this machine, as root: tabrake installed before composer and
# after it, each removed with the other in place, and purged. Each time,
# Composer's completion file must be unchanged and owned by composer alone,
# and a fresh bash with bash-completion must complete composer the way each
# state calls for. Ends with composer installed and tabrake not.
#
# Usage: scripts/check_package.sh [BUILD_DIR]   (BUILD_DIR: build/ci)
# CI runs it from .ci/run. It refuses to run where tabrake is installed
# already, so that it never removes a user's package.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
composer_file=/usr/share/bash-completion/completions/composer
export DEBIAN_FRONTEND=noninteractive

fail() { echo "check_package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run it as root: it installs and removes packages"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
installed tabrake && fail "tabrake is installed already; remove it first"
installed composer || apt-get install -y -qq --no-install-recommends composer >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(echo "$work"/tabrake_*.deb)
[ -f "$deb" ] || fail "cpack made no package"
composer_sum=$(sha256sum "$composer_file")

# A project, and a bash with bash-completion that completes in it the way
# readline would: COMP_* set for the line, then the registered function.
project=$work/project
mkdir -p "$project"
cat >"$project/composer.json" <<'JSON'
{"require": {"php": ">=8.2", "monolog/monolog": "^3"}, "require-dev": {}}
JSON
complete_line() {
  (cd "$project" && HOME=$work COMPOSER_ALLOW_SUPERUSER=1 bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    for line in "$@"; do
      COMP_LINE=$line COMP_POINT=${#line}
      read -ra COMP_WORDS <<<"$line"
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      spec=$(complete -p "${COMP_WORDS[0]##*/}" 2>/dev/null) ||
        { _completion_loader "${COMP_WORDS[0]}"; spec=$(complete -p "${COMP_WORDS[0]##*/}"); }
      function=${spec#* -F }
      function=${function%% *}
      COMPREPLY=()
      "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      echo "$function:${COMPREPLY[*]}"
    done' complete_line "$@" 2>"$work/stderr")
  [ ! -s "$work/stderr" ] || fail "bash printed while completing:
$(cat "$work/stderr")"
}

# What each state must give: tabrake's function with Composer's own behind
# it (after a first Tab on composer.phar too), Composer's own alone, or
# tabrake's alone.
expect_both() {
  local got
  got=$(complete_line "composer.phar run-script " "composer upd" "composer update mo" "composer --no-plug")
  [ "$got" = "_tabrake_composer:
_tabrake_composer:update
_tabrake_composer:monolog/monolog
_tabrake_composer:--no-plugins" ] || fail "$1: tabrake with composer gave:
$got"
  complete_line "composer.phar run-script " "composer " >/dev/null
  got=$(cd "$project" && HOME=$work bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    COMP_WORDS=(composer.phar run-script ""); COMP_CWORD=2
    COMP_LINE="composer.phar run-script "; COMP_POINT=${#COMP_LINE}
    _tabrake_composer composer.phar "" run-script
    complete -p composer composer.phar; declare -F _sf_composer')
  [ "$got" = "complete -F _tabrake_composer composer
complete -F _tabrake_composer composer.phar
_sf_composer" ] || fail "$1: after a Tab on composer.phar:
$got"
}
expect_composer_only() {
  local got
  got=$(complete_line "composer upd")
  [ "$got" = "_sf_composer:update" ] || fail "$1: Composer's own gave: $got"
}
expect_tabrake_only() {
  local got
  got=$(complete_line "composer upd" "composer update mo" "composer run-script ")
  [ "$got" = "_tabrake_composer:update
_tabrake_composer:monolog/monolog
_tabrake_composer:" ] || fail "$1: tabrake alone gave:
$got"
}
expect_composer_file() {
  installed composer || return 0
  [ "$(sha256sum "$composer_file")" = "$composer_sum" ] ||
    fail "$1: Composer's completion file changed"
  [ "$(dpkg -S "$composer_file")" = "composer: $composer_file" ] ||
    fail "$1: $composer_file is not composer's alone"
}

step() { echo "check_package: $1"; }

step "composer first, then tabrake"
dpkg -i "$deb" >/dev/null
expect_composer_file "tabrake installed after composer"
expect_both "tabrake installed after composer"

step "tabrake removed, composer kept"
dpkg -r tabrake >/dev/null
expect_composer_file "tabrake removed"
expect_composer_only "tabrake removed, its conffile kept"
dpkg -P tabrake >/dev/null
[ ! -e /etc/bash_completion.d/tabrake ] || fail "purge left /etc/bash_completion.d/tabrake"
expect_composer_only "tabrake purged"

step "tabrake first, then composer"
apt-get remove -y -qq composer >/dev/null
dpkg -i "$deb" >/dev/null
expect_tabrake_only "tabrake without composer"
apt-get install -y -qq --no-install-recommends composer >/dev/null
expect_composer_file "composer installed after tabrake"
expect_both "composer installed after tabrake"

step "composer removed, tabrake kept"
apt-get remove -y -qq composer >/dev/null
expect_tabrake_only "composer removed"
apt-get install -y -qq --no-install-recommends composer >/dev/null
dpkg -P tabrake >/dev/null
expect_composer_file "tabrake purged at the end"
expect_composer_only "tabrake purged at the end"
[ -z "$(dpkg -L composer | grep -i tabrake)" ] || fail "composer lists a tabrake file"
step "all good"
