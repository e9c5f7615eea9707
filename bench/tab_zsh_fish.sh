#!/usr/bin/env bash
# A whole Tab in zsh and fish: `composer update <Tab>` on the typical
# manifest (56 names), with tabrake's integration against the shell's own
# Composer completion alone, measured in the same run. It times everything
# the shell runs for the Tab, and not the drawing of the list:
#   - fish: `complete -C 'composer update '` in one fish process, TABS
#     times: every condition of every composer completion, and the package
#     names (tabrake here, Python in fish's own);
#   - zsh: _main_complete, the whole completion widget, timed from inside
#     the interactive zsh that a pseudo-terminal drives, TABS times.
# Wall time and CPU time (user and system, the shell's and its children's,
# from /proc/PID/stat) per Tab; the first Tabs, which load the completion
# files, are left out.
#
# BEFORE=DIR adds a zsh row for the zsh function file in DIR (another
# version of it, say main's: `git show main:shells/zsh/_composer`), in
# the same run.
#
#   TABRAKE=build/bench/tabrake TABS=100 bench/tab_zsh_fish.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
# The shells' files where they are now, or where they were.
fish_dir=$PWD/shells/fish
[ -e "$fish_dir/composer.fish" ] || fish_dir=$PWD/shell
zsh_dir=$PWD/shells/zsh
[ -e "$zsh_dir/_composer" ] || zsh_dir=$PWD/shell
# A real project with a lock (602 KB, 202 names), timed after the typical
# one where it is present.
lock=$(realpath -q "${LOCK:-../shared/realworld-lock/001}") || lock=
tabs=${TABS:-100}
dir=$work/tab-zsh-fish
mkdir -p "$dir/project" "$dir/bin"
cp "$data/typical.json" "$dir/project/composer.json"
ln -sf "$tabrake" "$dir/bin/tabrake"
export PATH=$dir/bin:$PATH
cd "$dir/project"

# cpu_ms START_STAT END_STAT: the CPU time between two /proc/PID/stat
# lines, in ms: utime, stime, cutime and cstime (reaped children).
cpu_ms() {
  python3 -c '
import os, sys
def ticks(stat):
    return sum(int(f) for f in stat.rsplit(")", 1)[1].split()[11:15])
print((ticks(sys.argv[2]) - ticks(sys.argv[1])) * 1000 / os.sysconf("SC_CLK_TCK"))
' "$1" "$2"
}

per_tab() { python3 -c "print(f'{$1 / $tabs:.2f}')"; }

# fish_timed SETUP BODY: runs SETUP, then BODY TABS times, in one fish, and
# prints the wall and CPU ms per BODY.
fish_timed() {
  local out wall start end
  out=$(fish --no-config -c "
    $1
    read -l stat_start </proc/\$fish_pid/stat
    set -l start (date +%s%N)
    for i in (seq $tabs)
        $2
    end
    set -l end (date +%s%N)
    read -l stat_end </proc/\$fish_pid/stat
    math \"(\$end - \$start) / 1000000\"
    echo \$stat_start
    echo \$stat_end")
  { read -r wall; read -r start; read -r end; } <<<"$out"
  echo "$(per_tab "$wall") $(per_tab "$(cpu_ms "$start" "$end")")"
}

# fish_tab PATH_DIRS: a Tab with PATH_DIRS before fish's own completions on
# fish_complete_path, once it lists the names.
fish_tab() {
  fish_timed "
    set -g fish_complete_path $1 \$__fish_data_dir/completions
    function composer; end
    complete -C 'composer update ' >/dev/null
    set -l names (complete -C 'composer update ')
    if test (count \$names) -lt 40
        echo 'fish: not the names' >&2
        exit 1
    end" "complete -C 'composer update ' >/dev/null"
}

# tabrake_alone: one tabrake run started from fish, the floor under any Tab
# that it answers, in the same minutes.
tabrake_alone() {
  fish_timed "" \
    "COMP_LINE='composer update' COMP_POINT=15 command tabrake >/dev/null"
}

# zsh_tab NAME FPATH_DIRS [touch]: the median wall ms of a Tab, as the
# widget measured it, and the CPU ms of a Tab, with FPATH_DIRS before zsh's
# own functions, and no zsh function of tabrake's installed on the machine among
# them. With "touch", composer.json changes (its times) before every Tab.
zsh_tab() {
  local rc=$dir/zsh-$1 start end
  shift
  rm -rf "$rc" && mkdir -p "$rc"
  cat >"$rc/.zshrc" <<EOF
PS1='zsh-bench%# '
LISTMAX=10000
zmodload zsh/datetime
for d in \$fpath; do [[ -e \$d/_tabrake_composer || "\$(<\$d/_composer)" == *__tabrake_composer_load* ]] && fpath=(\${fpath:#\$d}); done 2>/dev/null
fpath=($1 \$fpath)
autoload -Uz compinit && compinit -u -d '$rc/zcompdump'
composer() { :; }
_timed_complete() {
  local start=\$EPOCHREALTIME
  _main_complete
  local ret=\$?
  print -r -- \$(( (EPOCHREALTIME - start) * 1000 )) >>'$rc/times'
  return ret
}
zle -C timed-complete .complete-word _timed_complete
bindkey '^I' timed-complete
EOF
  ZDOTDIR=$rc python3 - "$tabs" "$rc" "${2:-}" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios, time
tabs, rc, touch = int(sys.argv[1]), sys.argv[2], sys.argv[3] == "touch"
times = rc + "/times"
pid, fd = pty.fork()
if pid == 0:
    os.execvp("zsh", ["zsh", "-d", "-i"])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 60, 200, 0, 0))
seen = b""
def read_until(done, timeout=60):
    global seen
    end = time.time() + timeout
    while not done():
        if time.time() > end:
            sys.exit("zsh: no answer")
        if select.select([fd], [], [], 0.01)[0]:
            seen = (seen + os.read(fd, 65536))[-4096:]
def lines():
    return open(times).read().count("\n") if os.path.exists(times) else 0
read_until(lambda: b"zsh-bench" in seen)
# The first Tabs load the completion functions: they are left out.
warm = 3
for i in range(warm + tabs):
    if i == warm:
        if os.path.exists(times):
            os.remove(times)
        start = open(f"/proc/{pid}/stat").read()
    count = lines()
    if touch:
        os.utime("composer.json")
    os.write(fd, b"composer update \t")
    read_until(lambda: lines() > count)
    # Let zsh draw the list and read what it drew, then clear the line.
    time.sleep(0.02)
    os.write(fd, b"\x05\x15")
    time.sleep(0.01)
    while select.select([fd], [], [], 0)[0]:
        os.read(fd, 65536)
open(rc + "/stat", "w").write(start + open(f"/proc/{pid}/stat").read())
os.write(fd, b"exit\r")
os.waitpid(pid, 0)
EOF
  { read -r start; read -r end; } <"$rc/stat"
  echo "$(sort -n "$rc/times" | sed -n "$(( (tabs + 1) / 2 ))p" | cut -c1-5)" \
    "$(per_tab "$(cpu_ms "$start" "$end")")"
}

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

echo "## A whole Tab after \`composer update \` (56 names), $tabs Tabs"
echo
echo "| shell | completion | wall ms per Tab | CPU ms per Tab | wall ratio | CPU ratio |"
echo "|---|---|---|---|---|---|"
read -r own own_cpu <<<"$(fish_tab "")"
read -r ours ours_cpu <<<"$(fish_tab "$fish_dir")"
echo "| fish $(fish --version | sed 's/.* //') | fish's own (Python) | $own (mean) | $own_cpu | 1 | 1 |"
echo "| | tabrake's composer.fish | $ours (mean) | $ours_cpu | $(ratio "$ours" "$own")x | $(ratio "$ours_cpu" "$own_cpu")x |"
read -r own own_cpu <<<"$(zsh_tab own "")"
read -r ours ours_cpu <<<"$(zsh_tab ours "$zsh_dir")"
read -r changed changed_cpu <<<"$(zsh_tab changed "$zsh_dir" touch)"
if [ -n "${BEFORE:-}" ]; then
  read -r before before_cpu <<<"$(zsh_tab before "$(realpath "$BEFORE")")"
fi
read -r alone alone_cpu <<<"$(tabrake_alone)"
echo "| (fish) | tabrake alone, one run | $alone (mean) | $alone_cpu | | |"
echo "| zsh $(zsh --version | cut -d' ' -f2) | zsh's own _composer (vendor/ only) | $own (median) | $own_cpu | 1 | 1 |"
echo "| | tabrake's _composer | $ours (median) | $ours_cpu | $(ratio "$ours" "$own")x | $(ratio "$ours_cpu" "$own_cpu")x |"
echo "| | the same, composer.json changed before each Tab | $changed (median) | $changed_cpu | $(ratio "$changed" "$own")x | $(ratio "$changed_cpu" "$own_cpu")x |"
if [ -n "${BEFORE:-}" ]; then
  echo "| | \`$BEFORE\`'s _composer | $before (median) | $before_cpu | $(ratio "$before" "$own")x | $(ratio "$before_cpu" "$own_cpu")x |"
fi

if [ -e "$lock/composer.lock" ]; then
  # A copy, whose times the "changed" row may touch.
  mkdir -p "$dir/lock"
  cp "$lock/composer.json" "$lock/composer.lock" "$dir/lock/"
  chmod u+w "$dir/lock/"*
  cd "$dir/lock"
  echo
  echo "## The same Tab in \`$lock\` ($(wc -c <composer.lock) bytes of composer.lock), $tabs Tabs"
  echo
  echo "| shell | completion | wall ms per Tab | CPU ms per Tab | wall ratio | CPU ratio | budget 20 ms |"
  echo "|---|---|---|---|---|---|---|"
  budget() { python3 -c "print('met' if $1 <= 20 else 'MISSED')"; }
  read -r own own_cpu <<<"$(fish_tab "")"
  read -r ours ours_cpu <<<"$(fish_tab "$fish_dir")"
  echo "| fish | fish's own (Python) | $own (mean) | $own_cpu | 1 | 1 | |"
  echo "| | tabrake's composer.fish | $ours (mean) | $ours_cpu | $(ratio "$ours" "$own")x | $(ratio "$ours_cpu" "$own_cpu")x | $(budget "$ours") |"
  read -r own own_cpu <<<"$(zsh_tab lock-own "")"
  read -r ours ours_cpu <<<"$(zsh_tab lock-ours "$zsh_dir")"
  read -r changed changed_cpu <<<"$(zsh_tab lock-changed "$zsh_dir" touch)"
  echo "| zsh | zsh's own _composer (vendor/ only) | $own (median) | $own_cpu | 1 | 1 | |"
  echo "| | tabrake's _composer | $ours (median) | $ours_cpu | $(ratio "$ours" "$own")x | $(ratio "$ours_cpu" "$own_cpu")x | $(budget "$ours") |"
  echo "| | the same, composer.json changed before each Tab | $changed (median) | $changed_cpu | $(ratio "$changed" "$own")x | $(ratio "$changed_cpu" "$own_cpu")x | $(budget "$changed") |"
fi
