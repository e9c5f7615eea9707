#!/usr/bin/env python3
"""Checks that the built tabrake offers every name that Composer's own
completion offers, on the real-world lock corpus.

    composer_own_test.py --tabrake PATH --corpus DIR [--remake] [--jobs N]

DIR (../shared/realworld-lock) holds NNN/composer.json and composer.lock
for 72 public projects, composer-own.json (what Composer 2.5.5's own
completion offers for `composer COMMAND <Tab>` in each of them, null where
it failed) and invalid/NNN/ with locks committed broken; it is optional
data beside the repository, so the test skips (exit status 77) when DIR is
absent. Three checks, each in a fresh project folder that holds links to
the corpus files, with an empty Composer home and cache:

- every project and command: tabrake's names (TABRAKE_SHELL=bash, zsh and
  fish: bash's unquoted, zsh's and fish's the whole set) include every one
  of Composer's; the platform packages and the
  abbreviated hints ("ext-lib...") that end why/depends lists come from the
  PHP that answered, so those are left out of the comparison;
- every broken lock: `composer update ` still answers, with the manifest's
  root requirements;
- every project with a committed vendor/composer/installed.json, its lock
  hidden: `composer update ` offers the installed names;
- every other completion point of the table in tests/completion_points.py
  (the command word, each command's options, option values, config keys
  and values, exec, run-script, global, and the rows other features fill
  in), against Composer's answers kept in tests/data/composer-own-points.json:
  tabrake's names for each of bash (unquoted), zsh and fish include
  Composer's, in every project of the point's scope.

--remake (slow, not run by CTest) first asks the machine's Composer again,
as the corpus README describes, reports where it differs from
composer-own.json, and checks tabrake against the new answers; it also asks
Composer at every point of the table (some 860 calls of half a second:
--jobs 2 took 6 minutes on two busy cores), writes
tests/data/composer-own-points.json anew and checks the points whose
answer comes from the machine's PHP, which are not kept.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

import completion_points

SKIP = 77
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POINTS_FILE = os.path.join(SOURCE_DIR, "tests", "data",
                           "composer-own-points.json")
COMMANDS = ["update", "u", "upgrade", "reinstall", "outdated", "show", "info",
            "why", "depends", "why-not", "suggests", "browse", "home",
            "remove", "bump"]
# PlatformRepository::PLATFORM_PACKAGE_REGEX, as Composer 2.5 has it.
PLATFORM = re.compile(
    r"^(?:php(?:-64bit|-ipv6|-zts|-debug)?|hhvm|"
    r"(?:ext|lib)-[a-z0-9](?:[_.-]?[a-z0-9]+)*|"
    r"composer(?:-(?:plugin|runtime)-api)?)$", re.I)
# ValidatingArrayLoader's package-name rule, on lower-cased names.
PACKAGE = re.compile(r"^[a-z0-9](?:[_.-]?[a-z0-9]+)*/"
                     r"[a-z0-9](?:(?:[_.]|-{1,2})?[a-z0-9]+)*$")


def machine_dependent(name):
    return name.endswith("...") or bool(PLATFORM.match(name))


class Runner:
    """Runs tabrake and Composer in project folders made of links to the
    corpus, with an empty home and cache."""

    def __init__(self, tabrake, scratch):
        self.tabrake = os.path.abspath(tabrake)
        self.scratch = scratch
        self.count = 0
        self.home = os.path.join(scratch, "home")
        self.composer_home = os.path.join(scratch, "composer-home")
        self.cache = os.path.join(scratch, "cache")
        for d in (self.home, self.composer_home, self.cache):
            os.mkdir(d)

    def project(self, links):
        """A fresh folder with each path of `links` (relative) linked to its
        source."""
        self.count += 1
        folder = os.path.join(self.scratch, "p%d" % self.count)
        for path, source in links.items():
            target = os.path.join(folder, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.symlink(os.path.abspath(source), target)
        return folder

    def env(self):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                "HOME": self.home, "COMPOSER_HOME": self.composer_home,
                "COMPOSER_CACHE_DIR": self.cache}

    def tabrake_names(self, folder, command):
        """tabrake's names for `composer COMMAND `, or an error text."""
        line = "composer %s " % command
        env = self.env()
        env.update({"TABRAKE_SHELL": "zsh", "COMP_LINE": line,
                    "COMP_POINT": str(len(line))})
        done = subprocess.run([self.tabrake], cwd=folder, env=env,
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            return "exit %d: %s" % (done.returncode,
                                    done.stdout.decode(errors="replace") +
                                    done.stderr.decode(errors="replace"))
        # A name, then a tab and its version and description.
        return [line.split("\t", 1)[0]
                for line in done.stdout.decode().splitlines()]

    def composer_names(self, folder, command):
        """Composer's own names for `composer COMMAND <Tab>`, or None where
        it fails."""
        env = self.env()
        env["COMPOSER_NO_INTERACTION"] = "1"
        try:
            done = subprocess.run(
                ["composer", "_complete", "--no-interaction", "-sbash", "-c2",
                 "-S2.5.5", "-icomposer", "-i" + command],
                cwd=folder, env=env, capture_output=True, timeout=300)
        except subprocess.TimeoutExpired:
            return None
        if done.returncode != 0:
            return None
        return done.stdout.decode().splitlines()


def corpus_projects(corpus):
    return sorted(d for d in os.listdir(corpus)
                  if re.fullmatch(r"\d{3}", d) and
                  os.path.isfile(os.path.join(corpus, d, "composer.lock")))


def remake(runner, corpus, own, jobs):
    """Asks the machine's Composer again; prints where it differs from
    `own` and returns the new answers."""
    projects = corpus_projects(corpus)
    folders = {p: runner.project({
        name: os.path.join(corpus, p, name)
        for name in ("composer.json", "composer.lock")}) for p in projects}
    work = [(p, c) for p in projects for c in COMMANDS]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        answers = list(pool.map(
            lambda pc: runner.composer_names(folders[pc[0]], pc[1]), work))
    fresh = {}
    changed = 0
    for (p, c), names in zip(work, answers):
        fresh.setdefault(p, {})[c] = names
        old = own.get(p, {}).get(c)
        strip = (lambda ns: None if ns is None else
                 [n for n in ns if not machine_dependent(n)])
        if strip(old) != strip(names):
            changed += 1
            print("remade %s %s: %s names, composer-own.json has %s" %
                  (p, c, "failed" if names is None else len(names),
                   "null" if old is None else len(old)))
    print("remade %d answers, %d differ from composer-own.json" %
          (len(work), changed))
    return fresh


def check_own(runner, corpus, own):
    """Every Composer name among tabrake's, in each shell's output (bash's
    unquoted); prints the table of the totals over the projects where
    Composer answered (platform names left out of both sides for
    why/depends). Returns the number of faults."""
    faults = 0
    shells = completion_points.SHELLS
    # own, then tabrake's and the missing count per shell, then null
    totals = {c: [0] + [0, 0] * len(shells) + [0] for c in COMMANDS}
    for p in sorted(own):
        folder = runner.project({
            name: os.path.join(corpus, p, name)
            for name in ("composer.json", "composer.lock")})
        for c in COMMANDS:
            expected = own[p].get(c)
            if expected is None:
                totals[c][-1] += 1
                continue
            if c in ("why", "depends"):
                expected = [n for n in expected if not machine_dependent(n)]
            totals[c][0] += len(set(expected))
            for i, shell in enumerate(shells):
                got = completion_points.tabrake_answer(
                    runner, folder, "composer %s " % c, shell)
                if isinstance(got, str):
                    print("FAIL %s composer %s [%s]: %s" % (p, c, shell, got))
                    faults += 1
                    got = []
                if c in ("why", "depends"):
                    got = [n for n in got if not machine_dependent(n)]
                missing = sorted(set(expected) - set(got))
                totals[c][1 + 2 * i] += len(got)
                totals[c][2 + 2 * i] += len(missing)
                if missing:
                    faults += 1
                    print("FAIL %s composer %s [%s]: %d of Composer's names "
                          "missing: %s" % (p, c, shell, len(missing),
                                           " ".join(missing[:10])))
    print()
    print("| Command | Composer's own | %s | missing (%s) | Composer failed |"
          % (" | ".join(shells), "/".join(shells)))
    print("|---|---:|%s---|---:|" % ("---:|" * len(shells)))
    for c in COMMANDS:
        t = totals[c]
        print("| %s | %d | %s | %s | %d |" % (
            c, t[0], " | ".join(str(t[1 + 2 * i]) for i in range(len(shells))),
            "/".join(str(t[2 + 2 * i]) for i in range(len(shells))), t[-1]))
    print()
    return faults


def root_requirements(manifest_path):
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    names = set()
    for section in ("require", "require-dev"):
        for name in manifest.get(section) or {}:
            name = name.lower()
            if PACKAGE.match(name):
                names.add(name)
    return names


def installed_names(path):
    with open(path, encoding="utf-8") as f:
        installed = json.load(f)
    if isinstance(installed, dict):
        installed = installed.get("packages", [])
    return {p["name"].lower() for p in installed
            if isinstance(p, dict) and PACKAGE.match(p.get("name", "").lower())}


def check_invalid(runner, corpus):
    faults = 0
    invalid = os.path.join(corpus, "invalid")
    for p in sorted(d for d in os.listdir(invalid) if re.fullmatch(r"\d{3}", d)):
        source = os.path.join(invalid, p)
        folder = runner.project({name: os.path.join(source, name)
                                 for name in ("composer.json", "composer.lock")})
        expected = root_requirements(os.path.join(source, "composer.json"))
        got = runner.tabrake_names(folder, "update")
        if isinstance(got, str):
            print("FAIL invalid/%s composer update: %s" % (p, got.strip()))
            faults += 1
            continue
        missing = sorted(expected - set(got))
        print("invalid/%s (broken lock): %d root requirements, tabrake %d, "
              "missing %d" % (p, len(expected), len(got), len(missing)))
        if missing or not expected:
            print("FAIL invalid/%s: missing %s" % (p, " ".join(missing[:10])))
            faults += 1
    return faults


def check_installed(runner, corpus):
    faults = 0
    for p in corpus_projects(corpus):
        source = os.path.join(corpus, p)
        installed = os.path.join(source, "vendor", "composer", "installed.json")
        if not os.path.isfile(installed):
            continue
        folder = runner.project({
            "composer.json": os.path.join(source, "composer.json"),
            "vendor/composer/installed.json": installed})
        expected = installed_names(installed)
        got = runner.tabrake_names(folder, "update")
        if isinstance(got, str):
            print("FAIL %s composer update (no lock): %s" % (p, got.strip()))
            faults += 1
            continue
        missing = sorted(expected - set(got))
        print("%s (lock hidden): %d installed names, tabrake %d, missing %d" %
              (p, len(expected), len(got), len(missing)))
        if missing or not expected:
            print("FAIL %s: missing %s" % (p, " ".join(missing[:10])))
            faults += 1
    return faults


def check_points(runner, args):
    """The other completion points; with --remake, Composer is asked again
    and the kept answers written anew."""
    projects = corpus_projects(args.corpus)
    if args.remake:
        table, commands, own = completion_points.remake(
            runner, args.corpus, projects, SOURCE_DIR, args.jobs)
        completion_points.save(args.points, commands, table, own)
        print("wrote %s" % args.points)
    else:
        if not os.path.isfile(args.points):
            print("FAIL: %s is absent: run with --remake" % args.points)
            return 1
        commands, own = completion_points.load(args.points)
        table = completion_points.points(SOURCE_DIR, commands)
    print("Set aside everywhere: platform packages and the abbreviated "
          "hints in package lists (they come from the PHP that answers); "
          "plugins' commands (Composer is asked with --no-plugins, and no "
          "project has a vendor folder here).")
    return completion_points.check(runner, args.corpus, projects, table, own)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tabrake", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--remake", action="store_true",
                        help="ask the machine's Composer again first (slow)")
    parser.add_argument("--points", default=POINTS_FILE,
                        help="Composer's answers at the other points")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                        help="Composer runs at once with --remake")
    args = parser.parse_args()
    reference = os.path.join(args.corpus, "composer-own.json")
    if not os.path.isdir(args.corpus):
        print("SKIP: %s is absent" % args.corpus)
        return SKIP
    if not os.path.isfile(reference):
        print("SKIP: %s is absent" % reference)
        return SKIP
    with open(reference, encoding="utf-8") as f:
        own = json.load(f)
    with tempfile.TemporaryDirectory(prefix="tabrake-own-") as scratch:
        runner = Runner(args.tabrake, scratch)
        if args.remake:
            own = remake(runner, args.corpus, own, args.jobs)
        faults = check_own(runner, args.corpus, own)
        faults += check_invalid(runner, args.corpus)
        faults += check_installed(runner, args.corpus)
        faults += check_points(runner, args)
    print("%d faults" % faults)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
