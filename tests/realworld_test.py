#!/usr/bin/env python3
"""Runs the built tabrake on every manifest of the real-world corpus and
compares what it prints with what the reference decoder
(tests/reference_decoder.py) says it must print.

    realworld_test.py --tabrake PATH --corpus DIR

DIR holds SOURCES.tsv and manifests/, one composer.json as committed to a
public project per row; it is optional data beside the repository, so the
test skips (exit status 77) when DIR is absent. Each manifest becomes the
composer.json of a fresh working directory, and tabrake completes a few
words there: "update", words that no or many names begin with, and, where
the reference decodes the manifest, a vendor prefix and a whole name taken
from it. A manifest that decodes must list exactly the reference's names of
"require" and then of "require-dev" that fit the word; one that does not
must fail with the reference's message and print nothing.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_decoder  # noqa: E402

SKIP = 77
FIXED_WORDS = ["update", "php", "symfony/", "zzz"]


class Dump:
    """Reads the reference's canonical dump of one value (see
    reference_decoder.dump) far enough to give an object's member names."""

    def __init__(self, text):
        self.text = text
        self.k = 0

    def string(self):
        assert self.text[self.k] == '"'
        self.k += 1
        out = bytearray()
        while self.text[self.k] != '"':
            if self.text.startswith("\\x", self.k):
                out.append(int(self.text[self.k + 2:self.k + 4], 16))
                self.k += 4
            else:
                out.append(ord(self.text[self.k]))
                self.k += 1
        self.k += 1
        return bytes(out)

    def value(self):
        """Skips one value; returns its member names when it is an object,
        else None."""
        c = self.text[self.k]
        if c == '"':
            self.string()
            return None
        if c in "[{":
            names = [] if c == "{" else None
            self.k += 1
            while self.text[self.k] not in "]}":
                if self.text[self.k] == ",":
                    self.k += 1
                if c == "{":
                    names.append(self.string())
                    assert self.text[self.k] == ":"
                    self.k += 1
                self.value()
            self.k += 1
            return names
        while self.k < len(self.text) and self.text[self.k] not in ",]} ":
            self.k += 1
        return None


def expected_sections(text):
    """The reference's outcome for a manifest: (the names of "require", the
    names of "require-dev"), each in byte order, or the decoding message."""
    line = reference_decoder.reference(text).decode("utf-8")
    if line.startswith("error "):
        return line[len("error "):]
    assert line.startswith("ok "), line
    dump = Dump(line[len("ok "):])
    require = dump.value() or []
    assert dump.text[dump.k] == " "
    dump.k += 1
    require_dev = dump.value() or []
    assert dump.k == len(dump.text), line
    return require, require_dev


def usable_word(name):
    """The name as a completion word, or None where it cannot be one."""
    try:
        text = name.decode("utf-8")
    except UnicodeDecodeError:
        return None
    return text if text and not any(c.isspace() for c in text) else None


def words_for(sections):
    """The fixed words, and for a manifest that decodes the vendor prefix of
    its first name that has one and the whole of its last name."""
    words = list(FIXED_WORDS)
    if isinstance(sections, str):
        return words
    names = [w for w in map(usable_word, sections[0] + sections[1]) if w]
    vendored = [name for name in names if "/" in name]
    if vendored:
        words.append(vendored[0][:vendored[0].index("/") + 1])
    if names:
        words.append(names[-1])
    return words


def run(tabrake, directory, word):
    line = "composer require " + word
    env = {"COMP_LINE": line, "COMP_POINT": str(len(line))}
    return subprocess.run([tabrake], cwd=directory, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=30)


def expected_run(sections, text, word):
    """(exit status, stdout, stderr) that tabrake must give."""
    if not reference_decoder.is_utf8(text):
        # Unreadable as text in the working directory, and nothing one
        # level down.
        return 1, b"", b"Error: Could not find composer file\n"
    if isinstance(sections, str):
        return 1, b"", b"Error: " + sections.encode("utf-8") + b"\n"
    key = word.encode("utf-8")
    lines = b"".join(name + b"\n"
                     for section in sections for name in section
                     if word == "update" or name.startswith(key))
    return 0, lines, b""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tabrake", required=True)
    parser.add_argument("--corpus", required=True)
    args = parser.parse_args()
    tabrake = os.path.abspath(args.tabrake)
    corpus = os.path.abspath(args.corpus)
    if not os.path.isdir(corpus):
        print("skipped: %s is absent (optional data beside this checkout)"
              % corpus)
        return SKIP

    with open(os.path.join(corpus, "SOURCES.tsv"), encoding="utf-8") as f:
        rows = [line.split("\t") for line in f.read().splitlines()[1:] if line]
    failures, decoded, runs = [], 0, 0
    with tempfile.TemporaryDirectory(prefix="tabrake-realworld-") as work:
        for n, row in enumerate(rows):
            path = os.path.join(corpus, "manifests", row[0])
            with open(path, "rb") as f:
                text = f.read()
            if len(text) != int(row[4]):
                failures.append("%s: %d bytes, SOURCES.tsv says %s"
                                % (row[0], len(text), row[4]))
                continue
            directory = os.path.join(work, "%03d" % n)
            os.mkdir(directory)
            os.symlink(path, os.path.join(directory, "composer.json"))
            sections = expected_sections(text)
            decoded += not isinstance(sections, str)
            for word in words_for(sections):
                runs += 1
                want = expected_run(sections, text, word)
                got = run(tabrake, directory, word)
                if (got.returncode, got.stdout, got.stderr) != want:
                    failures.append(
                        "%s, word %r:\n  expected status %d, stdout %r, "
                        "stderr %r\n  got      status %d, stdout %r, "
                        "stderr %r" % ((row[0], word) + want + (
                            got.returncode, got.stdout[:300],
                            got.stderr[:300])))
    for failure in failures[:10]:
        print(failure)
    print("%d manifests (%d decode), %d runs, %d mismatches"
          % (len(rows), decoded, runs, len(failures)))
    return 1 if failures or not rows else 0


if __name__ == "__main__":
    sys.exit(main())
