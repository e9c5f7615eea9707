#!/usr/bin/env python3
"""Writes the benchmark inputs into bench/data/ (git-ignored).

Every file is a pure function of its name and size: the random generators are
seeded, so two runs on any machine write the same bytes.

    bench/gen_data.py            the decode and whole-process inputs, with
                                 links to two real manifests where
                                 ../shared/realworld is beside the checkout
    bench/gen_data.py --scaling  also the 10 KB .. 100 MB scaling manifests
    bench/gen_data.py --search   the working directories of the search
                                 benchmarks (--big adds 1,000,000 entries)
"""

import json
import os
import random
import sys

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "shared", "realworld")
MB = 1000 * 1000

VENDORS = ["symfony", "laravel", "doctrine", "monolog", "guzzlehttp", "psr",
           "phpunit", "sebastian", "nikic", "twig", "league", "ramsey",
           "nesbot", "vlucas", "egulias", "dragonmantank", "brick", "spatie"]
WORDS = ["cache", "http", "client", "kernel", "bundle", "console", "event",
         "dispatcher", "routing", "security", "core", "string", "uuid",
         "validator", "serializer", "mailer", "finder", "process", "yaml",
         "flysystem", "carbon", "dotenv", "lexer", "collections", "message",
         "container", "log", "clock", "filesystem", "translation", "mime"]
CONSTRAINTS = ["^1.2", "^7.0", ">=8.2", "~4.1.3 || ^5.0", "dev-main", "*",
               "^2.0.0-beta.1", ">=2.0 <3.0", "3.4.*", "^11.0 || ^12.0"]


def dump(value):
    # Four-space indentation and unescaped non-ASCII, as Composer writes it.
    return json.dumps(value, indent=4, ensure_ascii=False) + "\n"


def typical():
    """A 3 KB manifest: 41 "require" names and 15 "require-dev" names, so
    that "update" prints 56 lines and "symfony/con" selects exactly two."""
    rng = random.Random(1)
    require = {"php": ">=8.2", "ext-json": "*", "ext-mbstring": "*",
               "symfony/console": "^7.0", "symfony/config": "^7.0"}
    while len(require) < 41:
        name = f"{rng.choice(VENDORS)}/{rng.choice(WORDS)}-{rng.choice(WORDS)}"
        if name.startswith("symfony/con"):
            continue
        require[name] = rng.choice(CONSTRAINTS)
    require_dev = {}
    while len(require_dev) < 15:
        name = f"{rng.choice(VENDORS)}/{rng.choice(WORDS)}-test"
        if name.startswith("symfony/con") or name in require:
            continue
        require_dev[name] = rng.choice(CONSTRAINTS)
    manifest = {
        "name": "acme/shop",
        "description": "The shop front of ACME \u2014 orders, carts, invoices",
        "type": "project",
        "license": "proprietary",
        "require": require,
        "require-dev": require_dev,
        "autoload": {"psr-4": {"Acme\\Shop\\": "src/"}},
        "autoload-dev": {"psr-4": {"Acme\\Shop\\Tests\\": "tests/"}},
        "config": {"sort-packages": True, "optimize-autoloader": True,
                   "allow-plugins": {"php-http/discovery": True}},
        "scripts": {"test": ["@php vendor/bin/phpunit --colors=always"],
                    "lint": "php-cs-fixer fix --dry-run -v"},
        "minimum-stability": "stable",
        "prefer-stable": True,
    }
    names = sorted(n.encode() for n in require) + sorted(
        n.encode() for n in require_dev)
    return dump(manifest), b"".join(n + b"\n" for n in names)


def random_text(rng, length):
    """A short string with escapes, non-ASCII and plain runs."""
    pieces = []
    for _ in range(length):
        r = rng.random()
        if r < 0.03:
            pieces.append(rng.choice(['"', "\\", "\n", "\t", "/", "\u00e9",
                                      "\u2713", "\U0001F600", "\u0007"]))
        else:
            pieces.append(rng.choice("abcdefghijklmnopqrstuvwxyz -_.:0123"))
    return "".join(pieces)


def random_value(rng, depth):
    r = rng.random()
    if depth > 5 or r < 0.45:
        kind = rng.randrange(6)
        if kind == 0:
            return rng.randrange(-10**12, 10**12)
        if kind == 1:
            return round(rng.uniform(-1e6, 1e6), rng.randrange(1, 9))
        if kind == 2:
            return rng.choice([True, False, None])
        if kind == 3:
            return float(f"{rng.uniform(1, 9):.3f}e{rng.randrange(-300, 300)}")
        return random_text(rng, rng.randrange(0, 60))
    if r < 0.7:
        return [random_value(rng, depth + 1)
                for _ in range(rng.randrange(0, 6))]
    return {random_text(rng, rng.randrange(1, 16)): random_value(rng, depth + 1)
            for _ in range(rng.randrange(0, 6))}


def skipped(size):
    """A manifest whose bulk is one skipped member of varied nested values;
    both sections are empty objects."""
    rng = random.Random(2)
    head = '{\n    "name": "acme/big",\n    "extra": [\n'
    tail = '\n    ],\n    "require": {},\n    "require-dev": {}\n}\n'
    parts, total = [], len(head) + len(tail)
    while total < size:
        record = {"id": rng.randrange(10**9), "name": random_text(rng, 20),
                  "data": random_value(rng, 0),
                  "more": [random_value(rng, 2) for _ in range(3)]}
        part = "        " + json.dumps(record, ensure_ascii=rng.random() < 0.5)
        parts.append(part)
        total += len(part.encode()) + 2
    return head + ",\n".join(parts) + tail


def big_extra(size):
    """skipped.json's member of varied nested values, and as its last
    element one value nested 70 levels deep: the skipper's plain loop held
    64 levels, and gave such a member to the walk from its first byte."""
    text = skipped(size - 200)
    deep = "[" * 35 + '{"k": ' * 35 + '"deep \\u00e9"' + "}" * 35 + "]" * 35
    return text.replace("\n    ],\n", ",\n        " + deep + "\n    ],\n", 1)


def shapes_lock(size):
    """A lock of the same shapes: packages whose "extra" holds skipped.json's
    nested values (escapes, numbers, nested objects), in both lists."""
    rng = random.Random(5)
    lists = {"packages": [], "packages-dev": []}
    total, i = 0, 0
    while total < size:
        package = {"name": f"{rng.choice(VENDORS)}/{rng.choice(WORDS)}-{i:06d}",
                   "version": f"v{rng.randrange(1, 9)}.{rng.randrange(20)}.0",
                   "description": random_text(rng, 80),
                   "extra": {"data": random_value(rng, 0),
                             "more": [random_value(rng, 2) for _ in range(3)]},
                   "time": "2024-05-01T10:00:00+00:00"}
        lists["packages" if i % 4 else "packages-dev"].append(package)
        total += len(json.dumps(package, indent=4)) + 10
        i += 1
    lock = {"_readme": ["This file locks the dependencies"],
            "content-hash": "0" * 32, **lists, "aliases": [],
            "minimum-stability": "stable"}
    return json.dumps(lock, indent=4, ensure_ascii=False) + "\n"


def require(size):
    """A manifest whose "require" has one member per ~100 bytes of text
    (100,000 for 10 MB), in shuffled order with 1% repeated names."""
    rng = random.Random(3)
    count = max(1, size // 100)
    lines = []
    for i in range(count):
        if i > 0 and rng.random() < 0.01:
            name = lines[rng.randrange(len(lines))][0]
        else:
            name = (f"{rng.choice(VENDORS)}-{i % 997:03d}/"
                    f"{rng.choice(WORDS)}-{rng.choice(WORDS)}-library-{i:07d}")
        constraint = rng.choice(CONSTRAINTS)
        major = rng.randrange(1, 20)
        lines.append((name, f"{constraint} || ^{major}.0.0 || >={major}.4.2"
                            f" <{major + 1}.0.0"))
    rng.shuffle(lines)
    body = ",\n".join(f'        "{n}": "{c}"' for n, c in lines)
    return ('{\n    "name": "acme/monorepo",\n    "require": {\n' + body +
            '\n    },\n    "require-dev": {\n        "phpunit/phpunit": '
            '"^11.0"\n    }\n}\n')


def long_strings(size):
    """A manifest whose bulk is 100 KB strings in a skipped member: plain
    ASCII runs with a non-ASCII letter about every 2 KB and an escape about
    every 8 KB."""
    rng = random.Random(4)
    alphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ .,;:-_/0123456789"
    strings, total = [], 0
    while total < size:
        chunks = []
        for _ in range(50):
            chunk = "".join(rng.choice(alphabet) for _ in range(2000))
            chunks.append(chunk + rng.choice(["\u00e9", "\u00fc", "\u2014"]))
            if rng.random() < 0.25:
                chunks.append(rng.choice(['\\"', "\\\\", "\\n", "\\u00e9"]))
        text = "".join(chunks)
        strings.append(f'        "{text}"')
        total += len(text.encode()) + 12
    return ('{\n    "description": [\n' + ",\n".join(strings) +
            '\n    ],\n    "require": {"php": ">=8.2"},\n'
            '    "require-dev": {}\n}\n')


# Real manifests from the corpus beside the checkout, by their file names in
# its SOURCES.tsv: the one of median size (992 bytes, the 79th of 156) and
# the largest (15,473 bytes). Both decode. They are linked, never copied.
REAL = {
    "real_median": "075-svn2github__wordpress-vip-plugins__WP-API-2.0-beta13"
                   "_composer.json",
    "real_largest": "141-contao__contao__composer.json",
}


def real_manifests():
    """Links real_*.json to the real manifests and writes the lines that
    "update" prints for each; says so and does nothing where the corpus is
    absent."""
    corpus = os.path.realpath(CORPUS)
    present = os.path.isdir(corpus)
    if not present:
        print(f"{corpus} is absent: no real manifests")
    for label, file in REAL.items():
        source = os.path.join(corpus, "manifests", file)
        link = os.path.join(DATA, label + ".json")
        if os.path.lexists(link):
            os.remove(link)
        if not present:
            continue
        os.symlink(source, link)
        with open(source, "rb") as f:
            manifest = json.loads(f.read())
        lines = b""
        for section in ("require", "require-dev"):
            value = manifest.get(section)
            if isinstance(value, dict):
                lines += b"".join(n + b"\n" for n in
                                  sorted(n.encode() for n in value))
        print(f"{link} -> {source}")
        write(f"{label}_update.txt", lines)


def search_dir(entries, match_last):
    """A working directory of `entries` entries, none hidden: every tenth a
    directory, the others empty files. With `match_last`, the entry that the
    system lists last is a directory holding the typical manifest."""
    label = "last" if match_last else "none"
    path = os.path.join(DATA, "search", f"n{entries}_{label}")
    if os.path.isdir(path) and len(os.listdir(path)) == entries:
        print(f"{path}: kept")
        return
    os.makedirs(path, exist_ok=True)
    for i in range(entries):
        name = os.path.join(path, f"entry-{i:07d}")
        if i % 10 == 0:
            os.makedirs(name, exist_ok=True)
        else:
            open(name, "wb").close()
    if match_last:
        # The listing order is the file system's, fixed by the names.
        last = os.path.join(path, os.listdir(path)[-1])
        if not os.path.isdir(last):
            os.remove(last)
            os.mkdir(last)
        manifest, _ = typical()
        with open(os.path.join(last, "composer.json"), "w") as f:
            f.write(manifest)
    print(f"{path}: {entries} entries")


def write(name, text):
    path = os.path.join(DATA, name)
    data = text if isinstance(text, bytes) else text.encode()
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


def main():
    os.makedirs(DATA, exist_ok=True)
    manifest, update_lines = typical()
    write("typical.json", manifest)
    write("typical_update.txt", update_lines)
    write("skipped.json", skipped(10 * MB))
    write("big_extra.json", big_extra(10 * MB))
    write("shapes.lock", shapes_lock(10 * MB))
    write("require.json", require(10 * MB))
    write("strings.json", long_strings(10 * MB))
    real_manifests()
    if "--scaling" in sys.argv[1:]:
        for size, label in [(10_000, "10K"), (100_000, "100K"), (MB, "1M"),
                            (10 * MB, "10M"), (100 * MB, "100M")]:
            write(f"scale_skipped_{label}.json", skipped(size))
            write(f"scale_require_{label}.json", require(size))
    if "--search" in sys.argv[1:]:
        search_dir(20, True)
        search_dir(100_000, False)
        search_dir(100_000, True)
        search_dir(1_000, False)
        search_dir(10_000, False)
        if "--big" in sys.argv[1:]:
            search_dir(1_000_000, False)


if __name__ == "__main__":
    main()
