#!/usr/bin/env bash
# An install from source under a prefix that no shell reads says, for each
# shell, the one line its start-up file needs; that line works (fish and
# zsh, where installed, complete Composer's commands through it); an
# install under /usr says nothing of fish or zsh.
#   tests/install_messages_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$(realpath "$2")
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"; rm -f "$build/install_created_dirs.txt"' EXIT
fail() { echo "$*" >&2; exit 1; }

prefix=/opt/tabrake-test
said=$(DESTDIR=$destdir "$cmake" --install "$build" --prefix "$prefix" 2>&1)
shells=(bash)
command -v fish >/dev/null && shells+=(fish)
command -v zsh >/dev/null && shells+=(zsh)
for shell in "${shells[@]}"; do
  line=$(grep -o "source $prefix/share/tabrake/tabrake\.$shell\$" <<<"$said") ||
    fail "no line for $shell in:"$'\n'"$said"
  file=$destdir${line#source }
  [ -f "$file" ] || fail "$file, which the line for $shell sources, is missing"
done

# The lines, with the DESTDIR's paths: Composer's commands from tabrake's
# table (fish's own knows no bump).
export PATH=$destdir$prefix/bin:$PATH HOME=$destdir
cd "$destdir"
share=$destdir$prefix/share/tabrake
if command -v fish >/dev/null; then
  got=$(fish --no-config -c "source $share/tabrake.fish; complete -C 'composer bum'")
  [[ $got == "bump"$'\t'"Increases the lower limit"* ]] ||
    fail "fish through the line: $got"
fi
if command -v zsh >/dev/null; then
  zsh -fc "source $share/tabrake.zsh; (( \$+functions[_composer] )) &&
    [[ \$_comps[composer] == _composer && \$_comps[php] == _php ]]" ||
    fail "zsh through the line: no _composer or _php"
fi

said=$(DESTDIR=$destdir "$cmake" --install "$build" --prefix /usr 2>&1)
if grep -E "source .*tabrake\.(fish|zsh)" <<<"$said"; then
  fail "an install under /usr names a line for fish or zsh"
fi
