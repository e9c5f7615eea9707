#!/usr/bin/env bash
# The whole Tab in bash: tabrake's completion function (shells/bash/tabrake.bash)
# against Composer's own (Debian's composer package), each called the way
# readline calls it, in one bash with bash-completion loaded, on the same
# lines in the typical manifest's project. Prints, per line, the median time
# of a call of each function (ms), the ratio of Composer's own to tabrake's,
# and tabrake's against the 20 ms budget of a Tab; and the floor of any
# answer that needs a program: one `$(exec empty)` of the static empty C
# program in the same shell, which on a loaded machine is most of the time.
# The last line is asked in a real project with a lock instead (LOCK=, by
# default ../shared/realworld-lock/001, a Laravel application: 602 KB of
# composer.lock, 112 names), where tabrake reads the lock; it is left out
# where that project is absent.
#
#   TABRAKE=build/bench/tabrake RUNS=300 OWN_RUNS=10 bench/tab.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
own_file=/usr/share/bash-completion/completions/composer
bash_completion=/usr/share/bash-completion/bash_completion
for needed in "$own_file" "$bash_completion"; do
  [ -r "$needed" ] || { echo "no $needed: run scripts/setup.sh" >&2; exit 2; }
done

# The lock's project, named from where the script was started.
lock=${LOCK:-../shared/realworld-lock/001}
if [ -e "$lock/composer.lock" ]; then
  lock=$(realpath "$lock")
else
  echo "No $lock/composer.lock: its line is left out."
  lock=-
fi

mkdir -p "$work/tab" "$work/tab-bin"
# Two packages Composer has fetched before that fit `symfony/con` and that
# the manifest does not require yet (it requires symfony/console and
# symfony/config).
cache=$work/tab-cache/repo/https---repo.packagist.org
mkdir -p "$cache"
touch "$cache/provider-symfony~concurrency.json" "$cache/provider-symfony~contracts.json"
python3 - "$data/typical.json" "$work/tab/composer.json" <<'EOF'
import json, sys
manifest = json.load(open(sys.argv[1]))
manifest["scripts"] = {"test": "phpunit", "lint": "php-cs-fixer check"}
json.dump(manifest, open(sys.argv[2], "w"), indent=2)
EOF
ln -sf "$tabrake" "$work/tab-bin/tabrake"
cd "$work/tab"

# The lines, each answered by one run of tabrake: the command, an option,
# the project's names, the names Composer has cached, the project's
# scripts. The 20 ms budget is for every one.
lines=("tabrake:composer up" "tabrake:composer update --no-"
  "tabrake:composer update " "tabrake:composer require symfony/con"
  "tabrake:composer run-script ")
[ "$lock" = - ] || lines+=("lock:composer update ")

PATH=$work/tab-bin:$PATH COMPOSER_ALLOW_SUPERUSER=1 HOME=$work/tab \
  COMPOSER_CACHE_DIR=$work/tab-cache \
  bash --norc --noprofile -s "$OLDPWD" "$bash_completion" "$own_file" "$bin/empty" \
  "${RUNS:-300}" "${OWN_RUNS:-10}" "$lock" "${lines[@]}" <<'EOF'
source=$1 bash_completion=$2 own_file=$3 empty=$4 runs=$5 own_runs=$6 lock=$7
shift 7
. "$bash_completion"
# The function's file where it is now, or where it was.
if [[ -e $source/shells/bash/tabrake.bash ]]; then
  . "$source/shells/bash/tabrake.bash"
else
  . "$source/shell/tabrake.bash"
fi
. "$own_file"
complete -F _tabrake_composer composer
_tabrake_own=_sf_composer

# median_ms FUNCTION RUNS LINE: calls FUNCTION as readline would for LINE
# (cursor at its end) RUNS times, and prints the median time in ms and the
# candidates of the last call.
median_ms() {
  # Composer's own function sets IFS to a line feed and leaves it so.
  local IFS=$' \t\n' function=$1 count=$2 line=$3 i start end
  local -a times=()
  COMP_LINE=$line COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  for ((i = 0; i < count; i++)); do
    start=$EPOCHREALTIME
    "$function" composer "${COMP_WORDS[COMP_CWORD]}" \
      "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    end=$EPOCHREALTIME
    times+=($(((${end/./} - ${start/./}))))
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  mapfile -t times <<<"$sorted"
  reply=$(printf '%s' "${COMPREPLY[*]}")
  median=${times[count / 2]}
}

ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
# The floors of an answer from tabrake: any program started from a command
# substitution, and tabrake itself started so, listing every name.
_empty() { local out; out=$(exec "$empty"); }
_tabrake_alone() {
  local out
  out=$(COMP_LINE='composer update' COMP_POINT=15 exec tabrake)
}
median_ms _empty "$runs" "floor"
echo "Floors in this shell: \$(exec empty) $(ms "$median") ms;"
median_ms _tabrake_alone "$runs" "floor"
echo "\$(exec tabrake) listing every name $(ms "$median") ms."
echo
echo "| line | answered by | tabrake's function ms | Composer's own ms | ratio | budget 20 ms | candidates (tabrake's / Composer's) |"
echo "|---|---|---|---|---|---|---|"
for entry in "$@"; do
  kind=${entry%%:*} line=${entry#*:}
  [[ $kind == lock ]] && cd "$lock"
  median_ms _tabrake_composer "$runs" "$line"
  mine=$median mine_count=${#COMPREPLY[@]}
  median_ms _sf_composer "$own_runs" "$line"
  own=$median own_count=${#COMPREPLY[@]}
  [[ $kind == lock ]] && { cd - >/dev/null; line="$line (${lock##*/}, lock)"; }
  verdict=-
  if [[ $kind != own ]]; then
    verdict=met
    ((mine <= 20000)) || verdict=MISSED
  fi
  printf '| `%s` | %s | %s | %s | %sx | %s | %d / %d |\n' "$line" "$kind" \
    "$(ms "$mine")" "$(ms "$own")" \
    "$(python3 -c "print(f'{$own / max($mine, 1):.0f}')")" "$verdict" \
    "$mine_count" "$own_count"
done
EOF
