#!/usr/bin/env python3
"""The keystroke table: 30 everyday Composer lines, one Tab each, typed
into real bash, zsh and fish on a pseudo-terminal, in a real project.

    bench/keystrokes.py [--tabrake PATH] [--project DIR] [--repeat N]
                        [--only SHELL] [--out FILE]

For each shell and each completion set-up (tabrake installed; Composer's
own alone, bash only, as Composer 2.5.5 completes no other shell; the
shell's own composer completion, zsh and fish), every line is typed, Tab
pressed, and then a key bound to a command that appends a line to a file:
the shell reads that key only once the Tab's completion has returned, so
the time from the Tab to that line is the Tab (measured from this process;
the shell's drawing of a long list is included). `php` and `composer`
are wrapper scripts first on PATH that log each start and exec the real
ones, so the table says which Tabs started PHP. Ctrl-C then drops the line.
The median of --repeat runs of each line is kept; the first Tab of each
shell (`composer <Tab>`, loading the completion files) is not counted.

The project is a copy of ../shared/realworld-lock/001 (a Laravel
application: 202 locked packages, 13 scripts) with an empty file in
vendor/bin for each binary its lock lists and a folder `sub` holding
another corpus project, for `-d sub`. Composer's home and cache are empty.
Nothing here asserts a time: it prints the table (Markdown) for
bench/README.md.
"""

import argparse
import fcntl
import json
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MARK_KEY = b"\x1d"  # Ctrl-], bound in each shell to the mark below
# (line typed before the Tab, note). A note names the feature that a line
# waits for where it is merging from another branch.
LINES = [
    ("composer up", ""),
    ("composer i", ""),
    ("composer dump", ""),
    ("composer te", "a script of the project"),
    ("composer --", ""),
    ("composer update ", ""),
    ("composer update sym", ""),
    ("composer update --", ""),
    ("composer -d sub update ", ""),
    ("composer install --prefer-install ", ""),
    ("composer require --", ""),
    ("composer require sym", "names index: the first Tab starts its refresh"),
    ("composer require monolog/monolog:", "versions (an empty cache here)"),
    ("composer remove lar", ""),
    ("composer bump ", ""),
    ("composer show lara", ""),
    ("composer show --format ", ""),
    ("composer outdated --", ""),
    ("composer why ", ""),
    ("composer why ext-", "platform packages"),
    ("composer depends guz", ""),
    ("composer audit --format ", ""),
    ("composer licenses --format ", ""),
    ("composer config ", ""),
    ("composer config minimum-stability ", ""),
    ("composer config allow-plugins.", ""),
    ("composer exec ", ""),
    ("composer run ", ""),
    ("composer global ", ""),
    ("composer create-project --stability ", ""),
]


def wrapper(path, real, log):
    with open(path, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "%s $*" >>%s\nexec %s "$@"\n' %
                (os.path.basename(path), log, real))
    os.chmod(path, 0o755)


def make_project(root, corpus):
    project = os.path.join(root, "project")
    os.makedirs(os.path.join(project, "sub"))
    for name in ("composer.json", "composer.lock"):
        shutil.copy(os.path.join(corpus, "001", name), project)
        shutil.copy(os.path.join(corpus, "002", name),
                    os.path.join(project, "sub"))
    with open(os.path.join(project, "composer.lock"), encoding="utf-8") as f:
        lock = json.load(f)
    bin_dir = os.path.join(project, "vendor", "bin")
    os.makedirs(bin_dir)
    for package in lock.get("packages", []) + lock.get("packages-dev", []):
        for b in package.get("bin") or []:
            open(os.path.join(bin_dir, os.path.basename(b)), "w").close()
    return project


def rc_files(root, shell, setup, marks):
    """The shell's command line and environment for `setup`."""
    rc = os.path.join(root, "rc-%s-%s" % (shell, setup))
    os.makedirs(rc, exist_ok=True)
    env = {}
    if shell == "bash":
        lines = [
            "PS1='bench$ '",
            "bind 'set completion-query-items 100000'",
            "bind 'set page-completions off'",
            "bind 'set bell-style none'",
            ". /usr/share/bash-completion/bash_completion",
        ]
        if setup == "tabrake":
            lines.append(". %s/shells/bash/tabrake.bash" % SOURCE)
        lines.append("bind -x '\"\\C-]\": echo >>%s'" % marks)
        path = os.path.join(rc, "bashrc")
        argv = ["bash", "--noprofile", "--rcfile", path, "-i"]
    elif shell == "zsh":
        own = "/usr/share/zsh/functions/Completion/Unix"
        lines = [
            "PS1='bench%# '",
            "LISTMAX=100000",
            "unsetopt beep",
            # No zsh function of tabrake's installed on the machine.
            "for d in $fpath; do [[ -e $d/_composer && $d != %s ]] && "
            "fpath=(${fpath:#$d}); done" % own,
        ]
        if setup == "tabrake":
            lines.append("fpath=(%s/shells/zsh $fpath)" % SOURCE)
        lines += [
            "autoload -Uz compinit && compinit -u -d %s/zcompdump" % rc,
            "bench_mark() { print >>%s }" % marks,
            "zle -N bench_mark",
            "bindkey '^]' bench_mark",
        ]
        path = os.path.join(rc, ".zshrc")
        env["ZDOTDIR"] = rc
        argv = ["zsh", "-d", "-i"]
    else:
        lines = ["function fish_prompt; echo -n 'bench> '; end",
                 "function fish_greeting; end"]
        # --no-config leaves fish_complete_path unset: fish's own
        # completions are named here, tabrake's before them.
        ours = "%s/shells/fish " % SOURCE if setup == "tabrake" else ""
        lines.append("set -g fish_complete_path %s"
                     "$__fish_data_dir/completions" % ours)
        lines.append("bind \\c] 'echo >>%s'" % marks)
        path = os.path.join(rc, "config.fish")
        argv = ["fish", "--no-config", "-i", "-C", "source %s" % path]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return argv, env


class Session:
    def __init__(self, argv, env, cwd, marks):
        self.marks = marks
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.environ.update(env)
            os.execvp(argv[0], argv)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ,
                    struct.pack("HHHH", 50, 200, 0, 0))
        self.seen = b""

    def drain(self, wait=0.0):
        end = time.time() + wait
        while True:
            left = max(0.0, end - time.time())
            if not select.select([self.fd], [], [], left)[0]:
                if time.time() >= end:
                    return
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            self.seen = (self.seen + data)[-65536:]

    def marks_count(self):
        try:
            with open(self.marks, "rb") as f:
                return f.read().count(b"\n")
        except FileNotFoundError:
            return 0

    def tab(self, line, timeout=60.0):
        """Types `line`, Tab and the mark key; returns the seconds from the
        Tab to the mark, then drops the line."""
        self.drain(0.05)
        os.write(self.fd, line.encode())
        self.drain(0.1)
        count = self.marks_count()
        start = time.monotonic()
        os.write(self.fd, b"\t" + MARK_KEY)
        end = time.monotonic() + timeout
        while self.marks_count() == count:
            if time.monotonic() > end:
                raise RuntimeError("no mark after %r" % line)
            self.drain(0.001)
        took = time.monotonic() - start
        # Drop the line, then wait for the shell to read keys again.
        # The terminal flushes its input on Ctrl-C: the mark key is sent
        # again until the shell reads it.
        os.write(self.fd, b"\x03")
        count = self.marks_count()
        while self.marks_count() == count:
            if time.monotonic() > end:
                raise RuntimeError("no prompt after %r" % line)
            self.drain(0.3)
            os.write(self.fd, MARK_KEY)
            self.drain(0.2)
        os.write(self.fd, b"\x15")
        self.drain(0.05)
        return took

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def starts(log):
    """The programs the wrappers saw started: (php, composer) counts."""
    try:
        with open(log, encoding="utf-8") as f:
            entries = f.read().splitlines()
    except FileNotFoundError:
        return 0, 0
    return (sum(e.startswith("php ") for e in entries),
            sum(e.startswith("composer ") for e in entries))


def run(shell, setup, root, project, args):
    marks = os.path.join(root, "marks-%s-%s" % (shell, setup))
    log = os.path.join(root, "starts.log")
    argv, env = rc_files(root, shell, setup, marks)
    session = Session(argv, env, project, marks)
    results = []
    try:
        session.drain(1.0)
        session.tab("composer ")  # loads the completion files
        for line, _ in LINES:
            times = []
            php = composer = 0
            for _ in range(args.repeat):
                before = starts(log)
                times.append(session.tab(line))
                after = starts(log)
                php = max(php, after[0] - before[0])
                composer = max(composer, after[1] - before[1])
            results.append((statistics.median(times) * 1000, php, composer))
    finally:
        session.close()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tabrake", default=os.path.join(
        SOURCE, "build", "ci", "tabrake"))
    parser.add_argument("--corpus", default=os.path.join(
        SOURCE, "..", "shared", "realworld-lock"))
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", choices=("bash", "zsh", "fish"))
    parser.add_argument("--out", help="also write the table here")
    args = parser.parse_args()
    if not os.path.isdir(args.corpus):
        print("SKIP: %s is absent" % args.corpus)
        return 77
    root = tempfile.mkdtemp(prefix="tabrake-keys-")
    try:
        bin_dir = os.path.join(root, "bin")
        os.makedirs(bin_dir)
        log = os.path.join(root, "starts.log")
        wrapper(os.path.join(bin_dir, "php"), shutil.which("php"), log)
        wrapper(os.path.join(bin_dir, "composer"), shutil.which("composer"),
                log)
        os.symlink(os.path.abspath(args.tabrake),
                   os.path.join(bin_dir, "tabrake"))
        home = os.path.join(root, "home")
        os.makedirs(home)
        os.environ.update({
            "PATH": bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home, "COMPOSER_HOME": os.path.join(home, "composer"),
            "COMPOSER_CACHE_DIR": os.path.join(home, "cache"),
            "TERM": "xterm", "LC_ALL": "C.UTF-8",
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share")})
        project = make_project(root, args.corpus)
        setups = {"bash": ("tabrake", "composer"),
                  "zsh": ("tabrake", "own"), "fish": ("tabrake", "own")}
        shells = [args.only] if args.only else list(setups)
        table = []
        for shell in shells:
            columns = {s: run(shell, s, root, project, args)
                       for s in setups[shell]}
            table += render(shell, columns, args)
        text = "\n".join(table) + "\n"
        sys.stdout.write(text)
        if args.out:
            with open(args.out, "w", encoding="utf-8") as f:
                f.write(text)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


def render(shell, columns, args):
    version = subprocess.run([shell, "--version"], capture_output=True,
                             text=True).stdout.splitlines()[0]
    other = "Composer's own" if shell == "bash" else "%s's own" % shell
    key = "composer" if shell == "bash" else "own"
    ours, theirs = columns["tabrake"], columns[key]
    out = ["", "### %s (%s), median of %d" % (shell, version, args.repeat), "",
           "| # | line, then Tab | tabrake ms | PHP started | %s ms | PHP "
           "started | note |" % other,
           "|---:|---|---:|---|---:|---|---|"]
    started = 0
    for i, ((line, note), a, b) in enumerate(zip(LINES, ours, theirs), 1):
        started += bool(a[1] or a[2])
        out.append("| %d | `%s<Tab>` | %.0f | %s | %.0f | %s | %s |" % (
            i, line, a[0], yes(a), b[0], yes(b), note))
    out.append("")
    out.append("%s: %d of %d Tabs started PHP with tabrake; %d of %d with "
               "%s." % (shell, started, len(LINES),
                        sum(bool(b[1] or b[2]) for b in theirs), len(LINES),
                        other))
    out.append("Load average at the end: %s." %
               " ".join(open("/proc/loadavg").read().split()[:3]))
    return out


def yes(result):
    # Debian's composer is a PHP script (#!/usr/bin/php): a start of it is
    # a start of PHP that the php wrapper does not see.
    ms, php, composer = result
    if not php and not composer:
        return "no"
    return "yes: " + ", ".join(
        "%d %s" % (n, name) for n, name in ((composer, "composer"),
                                            (php, "php")) if n)


if __name__ == "__main__":
    sys.exit(main())
