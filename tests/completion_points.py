"""The completion points where Composer's own completion answers and
tabrake answers too, as a table, with Composer's answers kept in
tests/data/composer-own-points.json.

A point is a line up to the cursor (`composer show --format <Tab>`), asked
in the projects of its scope. Composer's answers are made by `remake()`
(Composer 2.5.5 started as bash's Composer completion starts it, with
--no-plugins) and kept per point as the names every project shares plus
each project's own; `check()` asks tabrake for each shell and checks that
its names include Composer's.
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess

SHELLS = ("bash", "zsh", "fish")
# Composer takes about half a second a call: the points whose answer does
# not depend on the project (options, option values, config values) are
# asked in these three only: a Laravel application with 13 scripts, the
# largest lock (Spryker, with path-less custom repositories) and a Drupal
# site with custom repositories and a custom bin-dir.
SUBSET = ("001", "025", "065")
# PlatformRepository::PLATFORM_PACKAGE_REGEX, as Composer 2.5 has it.
PLATFORM = re.compile(
    r"^(?:php(?:-64bit|-ipv6|-zts|-debug)?|hhvm|"
    r"(?:ext|lib)-[a-z0-9](?:[_.-]?[a-z0-9]+)*|"
    r"composer(?:-(?:plugin|runtime)-api)?)$", re.I)
# Values of `config KEY <Tab>`: a boolean, a listed and a free setting.
CONFIG_KEYS = ("sort-packages", "preferred-install", "minimum-stability",
               "platform-check", "discard-changes", "vendor-dir")


class Point:
    """One row of the table. `words` follow `composer`, `word` is the word
    at the cursor. `scope`: "all" projects or the SUBSET. `pending` says
    which feature the row waits for: the row is checked once tabrake
    answers it (not "not mine"), and reported pending until then.
    `machine`: the answer comes from the machine's PHP, so Composer is asked
    in the same run (--remake) and nothing is kept."""

    def __init__(self, key, words, word="", scope="all", pending=None,
                 machine=None, word_for=None, set_aside=None):
        self.key = key
        self.words = list(words)
        self.word = word
        self.scope = scope
        self.pending = pending
        self.machine = machine
        self.word_for = word_for  # (corpus, project) -> word, or None
        # (corpus, project) -> names of Composer's answer left out, and a
        # note in the table says why.
        self.set_aside = set_aside

    def line(self, word):
        return " ".join(["composer"] + self.words + [word])

    def group(self):
        return self.key.split(":", 1)[0]


def first_locked_name(corpus, project):
    try:
        with open(os.path.join(corpus, project, "composer.lock"),
                  encoding="utf-8") as f:
            lock = json.load(f)
    except (OSError, ValueError):
        return None
    packages = lock.get("packages") if isinstance(lock, dict) else None
    for package in packages or []:
        name = package.get("name") if isinstance(package, dict) else None
        if isinstance(name, str) and "/" in name:
            return name.lower()
    return None


def script_names(corpus, project):
    try:
        with open(os.path.join(corpus, project, "composer.json"),
                  encoding="utf-8") as f:
            scripts = json.load(f).get("scripts")
    except (OSError, ValueError, AttributeError):
        return set()
    return {n.lower() for n in scripts} if isinstance(scripts, dict) else set()


def option_value_points(source_dir):
    """Every option whose values Composer suggests, from the generated table
    of tabrake's sources, and the stability options tabrake adds."""
    path = os.path.join(source_dir, "command_line", "option_values.inc")
    with open(path, encoding="utf-8") as f:
        pairs = re.findall(r'^\s*\{"([a-z-]+)", "([a-z-]+)", k\w+\},$',
                           f.read(), re.M)
    pairs += [("init", "stability"), ("create-project", "stability")]
    return [Point("value:%s --%s" % (c, o), [c, "--" + o], scope="subset")
            for c, o in pairs]


def points(source_dir, commands):
    """The table. `commands`: the built-in commands and aliases, one options
    row each."""
    table = [Point("command", [])]
    table += [Point("options:%s" % c, [c], "--", scope="subset")
              for c in commands]
    table += option_value_points(source_dir)
    table.append(Point("config", ["config"]))
    table += [Point("config-value:%s" % k, ["config", k], scope="subset")
              for k in CONFIG_KEYS]
    table.append(Point("exec", ["exec"]))
    table.append(Point("run-script", ["run-script"]))
    table.append(Point("run-script:run", ["run"]))
    # Composer's own lists the working directory's scripts after `global`
    # too, though `global` runs the command in Composer's home, where those
    # scripts are not defined.
    table.append(Point("global", ["global"], scope="subset",
                       set_aside=script_names))
    # Rows that other branches are filling in.
    table.append(Point("platform:why ext-", ["why"], "ext-",
                       pending="the machine's platform packages",
                       machine="the platform packages of this machine's PHP"))
    table.append(Point("platform:require ext-", ["require"], "ext-",
                       pending="the machine's platform packages",
                       machine="the platform packages of this machine's PHP"))
    table.append(Point("versions:require NAME:", ["require"],
                       pending="versions after `require vendor/name:`",
                       word_for=lambda corpus, p:
                       (first_locked_name(corpus, p) or "") + ":"))
    table.append(Point("require-index:require", ["require"], "mon",
                       pending="the names index of the project's "
                               "repositories",
                       machine="Composer asks Packagist over the network"))
    return table


def project_folder(runner, corpus, project):
    """The project's files linked into a fresh folder, with the bin folder
    an install would make: an empty file for each locked package's
    binaries, where the manifest's bin-dir (or vendor-dir) puts them."""
    source = os.path.join(corpus, project)
    folder = runner.project({name: os.path.join(source, name)
                             for name in ("composer.json", "composer.lock")})
    try:
        with open(os.path.join(source, "composer.json"), encoding="utf-8") as f:
            config = json.load(f).get("config") or {}
        with open(os.path.join(source, "composer.lock"), encoding="utf-8") as f:
            lock = json.load(f)
    except (OSError, ValueError, AttributeError):
        return folder
    vendor = config.get("vendor-dir", "vendor")
    bin_dir = config.get("bin-dir", "{$vendor-dir}/bin")
    if not isinstance(vendor, str) or not isinstance(bin_dir, str):
        return folder
    bin_dir = bin_dir.replace("{$vendor-dir}", vendor)
    if os.path.isabs(bin_dir) or ".." in bin_dir.split("/"):
        return folder
    packages = lock.get("packages", []) if isinstance(lock, dict) else lock
    for package in packages or []:
        bins = package.get("bin") if isinstance(package, dict) else None
        for b in bins if isinstance(bins, list) else []:
            if isinstance(b, str) and b and not b.endswith("/"):
                path = os.path.join(folder, bin_dir, os.path.basename(b))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                open(path, "w").close()
    return folder


def composer_answer(runner, folder, words, word):
    """Composer's own names, asked as bash's Composer completion asks (empty
    words dropped), or None where it fails."""
    inputs = ["composer"] + [w for w in words if w]
    command = ["composer", "_complete", "--no-plugins", "--no-interaction",
               "-sbash", "-c%d" % len(inputs), "-S2.5.5"]
    command += ["-i" + w for w in inputs + ([word] if word else [])]
    env = runner.env()
    env["COMPOSER_NO_INTERACTION"] = "1"
    try:
        done = subprocess.run(command, cwd=folder, env=env,
                              capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return None
    if done.returncode != 0:
        return None
    return sorted({n for n in done.stdout.decode().splitlines() if n})


def unquote_bash(line):
    """The text a bash candidate line inserts."""
    try:
        return "".join(shlex.split(line, posix=True)) if line else ""
    except ValueError:
        return line


def tabrake_answer(runner, folder, line, shell):
    """tabrake's names for the line, "not mine" (exit 3) or an error
    text."""
    env = runner.env()
    env.update({"TABRAKE_SHELL": shell, "COMP_LINE": line,
                "COMP_POINT": str(len(line.encode()))})
    done = subprocess.run([runner.tabrake], cwd=folder, env=env,
                          capture_output=True, timeout=60)
    if done.returncode == 3:
        return "not mine"
    # 5: candidates in their own order (versions), for bash and fish.
    if done.returncode not in (0, 5):
        return "exit %d: %s" % (done.returncode,
                                done.stderr.decode(errors="replace").strip())
    lines = done.stdout.decode().splitlines()
    if shell == "bash":
        return [unquote_bash(n) for n in lines]
    return [n.split("\t", 1)[0] for n in lines]


def scope_projects(point, projects):
    return [p for p in projects if point.scope == "all" or p in SUBSET]


def word_of(point, corpus, project):
    return point.word_for(corpus, project) if point.word_for else point.word


def remake(runner, corpus, projects, source_dir, jobs):
    """Asks Composer for every point and project; returns the table and the
    answers, {key: {project: names or None}}."""
    folders = {p: project_folder(runner, corpus, p) for p in projects}
    empty = runner.project({})
    os.makedirs(empty, exist_ok=True)
    # The built-in commands: Composer's command word in a folder without a
    # manifest, so without scripts.
    commands = composer_answer(runner, empty, [], "") or []
    table = points(source_dir, commands)
    work = [(pt, p) for pt in table for p in scope_projects(pt, projects)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        answers = list(pool.map(
            lambda w: composer_answer(runner, folders[w[1]], w[0].words,
                                      word_of(w[0], corpus, w[1])), work))
    own = {}
    for (pt, p), names in zip(work, answers):
        own.setdefault(pt.key, {})[p] = names
    return table, commands, own


def save(path, commands, table, own):
    """Writes the kept answers: per point the names every project shares
    and each project's own; machine-dependent points are left out."""
    out = {"composer": "2.5.5", "commands": commands, "points": {}}
    for pt in table:
        if pt.machine:
            continue
        answers = own.get(pt.key, {})
        sets = [set(n) for n in answers.values() if n is not None]
        common = set.intersection(*sets) if sets else set()
        out["points"][pt.key] = {
            "common": sorted(common),
            "projects": {p: None if n is None else sorted(set(n) - common)
                         for p, n in sorted(answers.items())}}
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("{\n")
        f.write('"composer": %s,\n' % json.dumps(out["composer"]))
        f.write('"commands": %s,\n' % json.dumps(commands))
        f.write('"points": {\n')
        keys = list(out["points"])
        for i, key in enumerate(keys):
            entry = out["points"][key]
            f.write("%s: {\n\"common\": %s,\n\"projects\": {\n" %
                    (json.dumps(key), json.dumps(entry["common"])))
            items = list(entry["projects"].items())
            for j, (p, extra) in enumerate(items):
                f.write("%s: %s%s\n" % (json.dumps(p), json.dumps(extra),
                                        "," if j + 1 < len(items) else ""))
            f.write("}}%s\n" % ("," if i + 1 < len(keys) else ""))
        f.write("}}\n")


def load(path):
    """The kept answers as {key: {project: names or None}}, and the
    commands."""
    with open(path, encoding="utf-8") as f:
        kept = json.load(f)
    own = {}
    for key, entry in kept["points"].items():
        common = entry["common"]
        own[key] = {p: None if extra is None else sorted(common + extra)
                    for p, extra in entry["projects"].items()}
    return kept["commands"], own


def check(runner, corpus, projects, table, own):
    """tabrake's names against Composer's for every point, project and
    shell; prints a table per group of points and returns the faults."""
    folders = {}
    faults = 0
    rows = []
    for pt in table:
        answers = own.get(pt.key)
        aside = ""
        if answers is None and pt.machine:
            # Nothing kept to compare with: tabrake's counts only.
            aside = ("set aside: %s (compared only with --remake, on the "
                     "machine that answers)" % pt.machine)
            answers = {p: None for p in scope_projects(pt, projects)}
        if answers is None:
            rows.append((pt, None, "no kept answer: run --remake"))
            continue
        # shell -> [own, tabrake, missing, handed over, Composer failed]
        totals = {s: [0, 0, 0, 0, 0] for s in SHELLS}
        pending = False
        for p in scope_projects(pt, projects):
            expected = answers.get(p)
            if p not in folders:
                folders[p] = project_folder(runner, corpus, p)
            word = word_of(pt, corpus, p)
            for shell in SHELLS:
                t = totals[shell]
                if expected is None:
                    t[4] += not aside
                    # A pending row is still asked: its note says whether
                    # the feature has come.
                    if not pt.pending:
                        continue
                    expected = []
                wanted = {n for n in expected if n.startswith(word)
                          and not n.endswith("...")}
                if pt.set_aside:
                    wanted -= pt.set_aside(corpus, p)
                got = tabrake_answer(runner, folders[p], pt.line(word), shell)
                t[0] += len(wanted)
                if got == "not mine":
                    # The shell asks Composer's own: its answer is Composer's.
                    t[3] += 1
                    pending = pending or bool(pt.pending)
                    continue
                if isinstance(got, str):
                    print("FAIL %s %s [%s]: %s" % (p, pt.line(word), shell, got))
                    faults += 1
                    continue
                missing = sorted(wanted - set(got))
                t[1] += len(got)
                if missing and pt.pending:
                    pending = True  # the feature has not come yet
                    continue
                t[2] += len(missing)
                if missing:
                    faults += 1
                    print("FAIL %s %s<Tab> [%s]: %d of Composer's names "
                          "missing: %s" % (p, pt.line(word), shell,
                                           len(missing), " ".join(missing[:10])))
        note = aside
        if pt.pending and pending:
            note = "pending: %s" % pt.pending + ("; " + aside if aside else "")
        elif pt.set_aside:
            note = "the working directory's scripts set aside"
        rows.append((pt, totals, note))
    print_tables(rows)
    return faults


def print_tables(rows):
    groups = {}
    for row in rows:
        groups.setdefault(row[0].group(), []).append(row)
    for group, members in groups.items():
        print()
        print("Point group: %s" % group)
        print("| Point | Composer's own | bash | zsh | fish | missing "
              "(b/z/f) | handed over | Composer failed | note |")
        print("|---|---:|---:|---:|---:|---|---:|---:|---|")
        for pt, totals, note in members:
            line = pt.line(pt.word if not pt.word_for else "NAME:") + "<Tab>"
            if totals is None:
                print("| `%s` | | | | | | | | %s |" % (line, note))
                continue
            print("| `%s` | %d | %d | %d | %d | %d/%d/%d | %d | %d | %s |" % (
                line, totals["bash"][0], totals["bash"][1], totals["zsh"][1],
                totals["fish"][1], totals["bash"][2], totals["zsh"][2],
                totals["fish"][2], sum(totals[s][3] for s in SHELLS),
                totals["bash"][4], note))
    print()
