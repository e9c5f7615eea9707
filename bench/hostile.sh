#!/usr/bin/env bash
# Hostile projects: one Tab must come back within 0.5 s in every shell,
# whatever the project's files hold. Builds in a temp dir, each with the
# line it is timed after:
#   - name:     one "require" name of 100 KB (`composer update `);
#   - names:    100,000 "require" names (`composer update `);
#   - pagemap:  composer.json a symlink to /proc/self/pagemap, endless
#               (`composer update `);
#   - sparse:   a 3 GB sparse composer.json (`truncate -s 3G`), all NULs
#               (`composer update `);
#   - scripts:  50,000 scripts, an 850 KB composer.json: every Tab reads
#               them as commands (`composer update `);
#   - required: 10,000 requirements and 100,000 locked names
#               (`composer require `);
#   - vendor:   config.vendor-dir of 1,000,000 lines of "{$cache-dir}",
#               14 MB, and no lock (`composer update `);
# and times tabrake alone (hyperfine, median of RUNS_ALONE, default 5), and
# one Tab through each shell's function: bash (the completion function
# called as readline calls it), zsh (the completion widget in an
# interactive zsh on a pseudo-terminal) and fish (`complete -C`). Each
# shell first completes in a small project, so that loading its completion
# files is not in the Tab timed, then changes to the hostile one and times
# one Tab there. BEFORE=path times that build of tabrake too, in the same
# run, on a row of its own after each project's.
#
# KINDS="scripts vendor" times only those projects.
#
#   TABRAKE=build/bench/tabrake BEFORE=old/tabrake bench/hostile.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
root=$PWD
# The shells' files, where they are now or where they were.
bash_file=$root/shells/bash/tabrake.bash
[ -e "$bash_file" ] || bash_file=$root/shell/tabrake.bash
zsh_dir=$root/shells/zsh
[ -e "$zsh_dir/_composer" ] || zsh_dir=$root/shell
fish_dir=$root/shells/fish
[ -e "$fish_dir/composer.fish" ] || fish_dir=$root/shell
bash_completion=/usr/share/bash-completion/bash_completion
# A Tab still running after LIMIT seconds (default 10) is ended and shown
# as such.
limit=${LIMIT:-10}
kinds=(name names pagemap sparse scripts required vendor)
# The line each project is timed after.
declare -A lines=([required]="composer require ")
line_of() { echo "${lines[$1]:-composer update }"; }

dir=$(mktemp -d "$work/hostile.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin" "$dir/home" "$dir/warm"
for kind in "${kinds[@]}"; do mkdir -p "$dir/$kind"; done
ln -s "$tabrake" "$dir/bin/tabrake"
if [ -n "${BEFORE:-}" ]; then
  mkdir -p "$dir/bin-before"
  ln -s "$(realpath "$BEFORE")" "$dir/bin-before/tabrake"
fi
cp "$data/typical.json" "$dir/warm/composer.json"
python3 - "$dir" <<'EOF'
import json, sys
d = sys.argv[1]
def write(path, value):
    with open(f"{d}/{path}", "w") as f:
        json.dump(value, f, separators=(",", ":"))
write("name/composer.json", {"require": {"vendor/" + "a" * 102400: "*"}})
write("names/composer.json",
      {"require": {f"vendor{i // 100}/package-{i:05}": "^1.0"
                   for i in range(100000)}})
write("scripts/composer.json",
      {"scripts": {f"s-{i:05}": "true" for i in range(50000)}})
write("required/composer.json",
      {"require": {f"req{i // 100}/package-{i:05}": "*"
                   for i in range(10000)}})
write("required/composer.lock",
      {"packages": [{"name": f"lock{i // 100}/package-{i:06}"}
                    for i in range(100000)]})
write("vendor/composer.json",
      {"config": {"vendor-dir": "\n".join(["{$cache-dir}"] * 1000000)}})
EOF
ln -s /proc/self/pagemap "$dir/pagemap/composer.json"
truncate -s 3G "$dir/sparse/composer.json"
export PATH=$dir/bin:$PATH HOME=$dir/home
unset COMPOSER COMPOSER_HOME COMPOSER_CACHE_DIR XDG_CACHE_HOME XDG_CONFIG_HOME

# alone KIND BIN: the median ms of tabrake in BIN, its exit status and lines
# printed.
alone() {
  cd "$dir/$1"
  local line status=0 count program=$2/tabrake
  line=$(line_of "$1")
  count=$(TABRAKE_SHELL=bash COMP_LINE=$line COMP_POINT=${#line} \
    timeout "$limit" "$program" 2>/dev/null | wc -l) || true
  TABRAKE_SHELL=bash COMP_LINE=$line COMP_POINT=${#line} \
    timeout "$limit" "$program" >/dev/null 2>&1 || status=$?
  TABRAKE_SHELL=bash COMP_LINE=$line COMP_POINT=${#line} \
    hyperfine -N -i --style none --warmup 1 --runs "${RUNS_ALONE:-5}" \
    --export-json "$dir/alone.json" "$program" >/dev/null 2>&1
  echo "$(python3 -c "import json; print(f'{json.load(open(\"$dir/alone.json\"))[\"results\"][0][\"median\"] * 1e3:.1f}')") $status $count"
}

# bash_tab KIND: ms of one call of the completion function, and the
# candidates it left.
bash_tab() {
  cd "$dir/warm"
  timeout "$limit" bash --norc --noprofile -s "$bash_completion" "$bash_file" "$dir/$1" \
    "$(line_of "$1")" <<'EOF'
. "$1"
. "$2"
target=$3 line=$4
read -ra words <<<"$line"
tab() {
  COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=("${words[@]}" "")
  COMP_CWORD=${#words[@]} COMP_TYPE=9
  _tabrake_composer composer "" "${words[-1]}"
}
tab
cd "$target"
start=$EPOCHREALTIME
tab
end=$EPOCHREALTIME
echo "$(( (${end/./} - ${start/./}) / 1000 )) ${#COMPREPLY[@]}"
EOF
}

# fish_tab KIND: ms of one `complete -C`, and the candidates.
fish_tab() {
  local line
  line=$(line_of "$1")
  cd "$dir/warm"
  timeout "$limit" fish --no-config -c "
    set -g fish_complete_path $fish_dir \$__fish_data_dir/completions
    function composer; end
    complete -C '$line' >/dev/null
    cd $dir/$1
    set -l start (date +%s%N)
    set -l names (complete -C '$line')
    set -l end (date +%s%N)
    echo (math --scale 0 \"(\$end - \$start) / 1000000\") (count \$names)"
}
# zsh_tab KIND: ms of the completion widget for one Tab, as it timed
# itself.
zsh_tab() {
  local rc=$dir/zsh-$1${2:+-$2}
  mkdir -p "$rc"
  cat >"$rc/.zshrc" <<EOF
PS1='zsh-bench%# '
LISTMAX=1000000
zmodload zsh/datetime
for d in \$fpath; do [[ -e \$d/_tabrake_composer || "\$(<\$d/_composer)" == *__tabrake_composer_load* ]] && fpath=(\${fpath:#\$d}); done 2>/dev/null
fpath=($zsh_dir \$fpath)
autoload -Uz compinit && compinit -u -d '$rc/zcompdump'
composer() { :; }
_timed_complete() {
  local start=\$EPOCHREALTIME
  _main_complete
  local ret=\$?
  printf '%.0f\\n' \$(( (EPOCHREALTIME - start) * 1000 )) >>'$rc/times'
  return ret
}
zle -C timed-complete .complete-word _timed_complete
bindkey '^I' timed-complete
EOF
  cd "$dir/warm"
  ZDOTDIR=$rc timeout "$limit" python3 - "$rc" "$dir/$1" "$(line_of "$1")" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios, time
rc, target, line = sys.argv[1], sys.argv[2], sys.argv[3].encode()
times = rc + "/times"
pid, fd = pty.fork()
if pid == 0:
    os.execvp("zsh", ["zsh", "-d", "-i"])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 60, 200, 0, 0))
seen = b""
def read_until(done, timeout=120):
    global seen
    end = time.time() + timeout
    while not done():
        if time.time() > end:
            sys.exit("zsh: no answer")
        if select.select([fd], [], [], 0.01)[0]:
            seen = (seen + os.read(fd, 65536))[-4096:]
def lines():
    return open(times).read().count("\n") if os.path.exists(times) else 0
def drain():
    time.sleep(0.05)
    try:
        while select.select([fd], [], [], 0.05)[0]:
            os.read(fd, 1 << 20)
    except OSError:  # zsh has exited
        pass
def tab():
    count = lines()
    os.write(fd, line + b"\t")
    read_until(lambda: lines() > count)
    drain()
    os.write(fd, b"\x05\x15")
    drain()
read_until(lambda: b"zsh-bench" in seen)
tab()
tab()
os.write(fd, b"cd " + target.encode() + b"\r")
drain()
tab()
os.write(fd, b"exit\r")
drain()
os.kill(pid, 9)
os.waitpid(pid, 0)
EOF
  [ "$(wc -l <"$rc/times")" -ge 3 ] && tail -1 "$rc/times"
}

verdict() { if [ "$1" != "" ] && [ "$1" -le 500 ]; then echo met; else echo MISSED; fi; }

# row KIND LABEL BIN: one line of the table, tabrake taken from BIN.
row() {
  local kind=$1 label=$2 bin=$3 a_ms a_status a_lines b_ms b_n z_ms f_ms f_n v
  read -r a_ms a_status a_lines <<<"$(alone "$kind" "$bin")"
  read -r b_ms b_n <<<"$(PATH=$bin:$PATH bash_tab "$kind" || true)"
  read -r z_ms <<<"$(PATH=$bin:$PATH zsh_tab "$kind" "${bin##*/}" 2>/dev/null || true)"
  read -r f_ms f_n <<<"$(PATH=$bin:$PATH fish_tab "$kind" || true)"
  v=met
  for ms in "$b_ms" "$z_ms" "$f_ms"; do
    [ "$(verdict "$ms")" = met ] || v=MISSED
  done
  b_ms=${b_ms:-">${limit}000, ended"} z_ms=${z_ms:-">${limit}000, ended"}
  f_ms=${f_ms:-">${limit}000, ended"}
  echo "| $label | \`$(line_of "$kind")\` | $a_ms ($a_status, $a_lines) | $b_ms ($b_n) | $z_ms | $f_ms ($f_n) | $v |"
}

echo "## One Tab in hostile projects (budget 0.5 s a Tab)"
echo
echo "| project | line | tabrake alone ms (exit, lines) | bash ms (candidates) | zsh ms | fish ms (candidates) | verdict |"
echo "|---|---|---|---|---|---|---|"
for kind in ${KINDS:-${kinds[*]}}; do
  row "$kind" "$kind" "$dir/bin"
  if [ -n "${BEFORE:-}" ]; then row "$kind" "$kind, before" "$dir/bin-before"; fi
done
