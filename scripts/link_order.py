#!/usr/bin/env python3
"""Writes program/link_order.txt, the order in which the linker places
the functions and data of the tabrake executable: everything that a Tab
press touches first, in the order of first touch, so that a run faults in a
few contiguous pages instead of pages all over the executable.

    scripts/link_order.py [build/ci/tabrake]
    scripts/link_order.py --check build/ci/tabrake

The runs are traced with valgrind's lackey (every instruction and every load
and store) on the bench's typical manifest (bench/gen_data.py's typical()):
a word selecting two names, "update", the search one level down, the
failures a user meets, and the completion engine as each shell runs it, in
a project with a lock file. A stale order costs speed, never correctness
(the link ignores symbols that no longer exist), so nothing else notices
it: --check, which CTest runs, fails when the file names one of tabrake's
own symbols that the executable no longer has, or misses one that a traced
run takes, and prints the command that writes it again. The C and C++
libraries' names are left out of the check: they change with the
machine's libraries, not with this code.
"""
import bisect
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))), "bench"))
import gen_data  # noqa: E402  (the bench's typical manifest)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "program", "link_order.txt")

# Valgrind has no AVX-512, so glibc picks the AVX2 variants of its string
# functions under it; processors with AVX-512 run the EVEX ones instead.
# Each traced variant brings its siblings for those processors.
SIBLINGS = [("_avx2", "_evex"), ("_avx2_", "_avx512_"), ("_avx_", "_evex_"),
            ("_avx_", "_avx512_")]

# What a run outside valgrind does at start-up and valgrind hides: the
# lookup of the vDSO's functions, and the cache sizes of other vendors'
# processors (valgrind's is Intel's).
UNTRACED = ["strcmp", "__strcmp_avx2", "__strcmp_evex", "_dl_new_object",
            "_dl_setup_hash", "_dl_add_to_namespace_list",
            "_dl_lookup_symbol_x", "do_lookup_x", "check_match", "handle_amd",
            "handle_zhaoxin"]


def symbols(binary):
    """The defined symbols with an address, sorted: (start, end, name)."""
    out = subprocess.run(["nm", "-n", "-S", "--defined-only", binary],
                         capture_output=True, text=True, check=True).stdout
    table = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 4:
            start, size, _, name = fields
            table.append([int(start, 16), int(start, 16) + int(size, 16), name])
        elif len(fields) == 3:
            start, _, name = fields
            table.append([int(start, 16), None, name])
    # A symbol without a size reaches to the next one.
    for i, entry in enumerate(table):
        if entry[1] is None or entry[1] == entry[0]:
            entry[1] = table[i + 1][0] if i + 1 < len(table) else entry[0]
    return [tuple(entry) for entry in table if entry[1] > entry[0]]


def traced_addresses(binary, env, cwd):
    """Every address the run reads, writes or executes, in order."""
    with tempfile.NamedTemporaryFile() as log:
        subprocess.run(["valgrind", "--tool=lackey", "--trace-mem=yes",
                        f"--log-file={log.name}", binary], env=env, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for line in open(log.name):
            match = re.match(r"^ ?[ILSM] +([0-9a-f]+),", line)
            if match:
                yield int(match.group(1), 16)


def write_project(folder, manifest, locked):
    """A project folder with `manifest` and, when `locked`, a lock file
    naming its packages."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "composer.json"), "w") as f:
        f.write(manifest)
    if locked:
        record = json.loads(manifest)
        names = [name for name in record["require"] if "/" in name]
        dev = [name for name in record["require-dev"] if "/" in name]
        lock = {"packages": [{"name": n, "version": "1.0.0"} for n in names],
                "packages-dev": [{"name": n, "version": "1.0.0"}
                                 for n in dev]}
        with open(os.path.join(folder, "composer.lock"), "w") as f:
            json.dump(lock, f, indent=4)


def runs(work):
    """(label, environment, working directory) of each traced run."""
    manifest, _ = gen_data.typical()
    project = os.path.join(work, "project")
    write_project(project, manifest, locked=True)
    above = os.path.join(work, "above")
    for i in range(20):
        os.makedirs(os.path.join(above, f"entry-{i:02}"))
    write_project(os.path.join(above, "entry-11"), manifest, locked=False)
    broken = os.path.join(work, "broken")
    os.makedirs(broken)
    with open(os.path.join(broken, "composer.json"), "w") as f:
        f.write('{"require": {"a/b": "1", }}')
    empty = os.path.join(work, "empty")
    os.makedirs(empty)

    def request(line, shell=None):
        env = {"PATH": os.environ["PATH"], "HOME": work, "COMP_LINE": line,
               "COMP_POINT": str(len(line))}
        if shell:
            env["TABRAKE_SHELL"] = shell
        return env

    return [
        ("word", request("composer require symfony/con"), project),
        ("update", request("composer update "), project),
        ("search", request("composer require symfony/con"), above),
        ("broken", request("composer require a"), broken),
        ("none", request("composer require a"), empty),
        ("no request", {"PATH": os.environ["PATH"]}, project),
        ("bash update", request("composer update ", "bash"), project),
        ("bash word", request("composer require symfony/con", "bash"),
         project),
        ("bash command", request("composer up", "bash"), project),
        ("bash option", request("composer update --no-", "bash"), project),
        ("zsh update", request("composer update ", "zsh"), project),
        ("fish update", request("composer update ", "fish"), project),
    ]


def traced_order(binary):
    """The symbols of `binary` that the runs touch, in order of first
    touch, and the names of all its symbols."""
    table = symbols(binary)
    starts = [entry[0] for entry in table]
    names = {entry[2] for entry in table}
    order, seen = [], set()
    with tempfile.TemporaryDirectory() as work:
        for label, env, cwd in runs(work):
            before = len(order)
            last = None
            for address in traced_addresses(binary, env, cwd):
                i = bisect.bisect_right(starts, address) - 1
                if i < 0 or address >= table[i][1] or i == last:
                    continue
                last = i
                name = table[i][2]
                if name in seen:
                    continue
                seen.add(name)
                order.append(name)
                for old, new in SIBLINGS:
                    sibling = name.replace(old, new)
                    if sibling != name and sibling in names and \
                            sibling not in seen:
                        seen.add(sibling)
                        order.append(sibling)
            if label == "word":
                order += [name for name in UNTRACED
                          if name not in seen and name in names]
                seen.update(UNTRACED)
            print(f"{label}: {len(order) - before} symbols", file=sys.stderr)
    return order, names


def own(name):
    """Whether `name` is one of tabrake's own symbols, which every build
    of the same sources has; the C and C++ libraries' differ with the
    machine's processor and the traced thread interleaving."""
    return "7tabrake" in name or name == "main"


def check(binary):
    """Exits 1 when program/link_order.txt is stale for `binary`; 77 (a
    skip for CTest) without valgrind."""
    if shutil.which("valgrind") is None:
        print("no valgrind: the link order is not checked")
        sys.exit(77)
    with open(OUTPUT) as f:
        listed = [line for line in f.read().splitlines() if line]
    order, names = traced_order(binary)
    gone = [name for name in listed if own(name) and name not in names]
    missing = [name for name in order if own(name) and name not in listed]
    for name in gone:
        print(f"not in the executable: {name}")
    for name in missing:
        print(f"taken by a traced run, not listed: {name}")
    if gone or missing:
        print(f"{OUTPUT} is stale; write it again with:\n"
              f"  {os.path.relpath(__file__, ROOT)} {binary}")
        sys.exit(1)


def main():
    arguments = sys.argv[1:]
    checking = arguments[:1] == ["--check"]
    if checking:
        arguments = arguments[1:]
    binary = os.path.abspath(arguments[0] if arguments else
                             os.path.join(ROOT, "build", "ci", "tabrake"))
    if checking:
        check(binary)
        return
    order, _ = traced_order(binary)
    with open(OUTPUT, "w") as f:
        f.write("\n".join(order) + "\n")
    print(f"{OUTPUT}: {len(order)} symbols", file=sys.stderr)


if __name__ == "__main__":
    main()
