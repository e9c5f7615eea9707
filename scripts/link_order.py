#!/usr/bin/env python3
"""Writes program/link_order.txt, the order in which the linker places
the functions and data of the tabrake executable: everything that a Tab
press touches first, in the order of first touch, so that a run faults in a
few contiguous pages instead of pages all over the executable.

    scripts/link_order.py [build/ci/tabrake]

The runs are traced with valgrind's lackey (every instruction and every load
and store) on the bench's typical manifest (bench/gen_data.py makes it): a
word selecting two names, "update", the search one level down, and the
failures a user meets. Run it again when the code a run takes has changed
much; a stale order costs speed, never correctness, since symbols that no
longer exist are ignored.
"""
import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "program", "link_order.txt")
TYPICAL = os.path.join(ROOT, "bench", "data", "typical.json")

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


def runs(work):
    """(label, environment, working directory) of each traced run."""
    project = os.path.join(work, "project")
    os.makedirs(project)
    shutil.copy(TYPICAL, os.path.join(project, "composer.json"))
    above = os.path.join(work, "above")
    for i in range(20):
        os.makedirs(os.path.join(above, f"entry-{i:02}"))
    shutil.copy(TYPICAL, os.path.join(above, "entry-11", "composer.json"))
    broken = os.path.join(work, "broken")
    os.makedirs(broken)
    with open(os.path.join(broken, "composer.json"), "w") as f:
        f.write('{"require": {"a/b": "1", }}')
    empty = os.path.join(work, "empty")
    os.makedirs(empty)

    def request(line):
        env = {"PATH": os.environ["PATH"], "COMP_LINE": line,
               "COMP_POINT": str(len(line))}
        return env

    return [
        ("word", request("composer require symfony/con"), project),
        ("update", request("composer update "), project),
        ("search", request("composer require symfony/con"), above),
        ("broken", request("composer require a"), broken),
        ("none", request("composer require a"), empty),
        ("no request", {"PATH": os.environ["PATH"]}, project),
    ]


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(ROOT, "build", "ci", "tabrake"))
    if not os.path.exists(TYPICAL):
        sys.exit("no bench/data/typical.json: run bench/gen_data.py first")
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
                order += [name for name in UNTRACED if name not in seen]
                seen.update(UNTRACED)
            print(f"{label}: {len(order) - before} symbols", file=sys.stderr)
    with open(OUTPUT, "w") as f:
        f.write("\n".join(order) + "\n")
    print(f"{OUTPUT}: {len(order)} symbols", file=sys.stderr)


if __name__ == "__main__":
    main()
