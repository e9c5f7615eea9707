#!/usr/bin/env python3
"""Checks the names index end to end: the built tabrake, the machine's
Composer and a Composer repository served on 127.0.0.1.

    names_index_test.py --tabrake PATH

Skips (exit status 77) where Composer is not on PATH. Two checks, each in
a fresh folder with an empty Composer home and its own cache folder:

- a project whose composer.json names the local repository and turns
  packagist.org off: the first `composer require <Tab>` returns while
  Composer's refresh is still held at the repository (the Tab never waits
  for it), and once the index is written, tabrake's names for each prefix
  include every name that Composer's own completion offers, less what the
  manifest requires;
- a hostile project: vcs, path, package and file:// repositories that
  would each add a name if Composer read them (a vcs URL that would run a
  command), a cache-dir elsewhere, and a ./composer.phar and ./composer
  that mark when run, with relative folders first on PATH. The refresh
  runs, writes the local repository's names, and none of the rest.
"""

import argparse
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
# Names of the local repository; Composer's and tabrake's lists are
# compared in lower case, as Composer holds names.
NAMES = ["symfony/mailer", "symfony/maker-bundle", "symfony/mercure-bundle",
         "symfony/messenger", "symfony/monolog-bundle", "symfony/console",
         "Acme/Widget", "psr/log", "psr/log-implementation", "zeta/z"]
NAMES += ["bulk/package-%04d" % n for n in range(3000)]
PREFIXES = ["symfony/m", "symfony/", "acme/", "psr/log", "bulk/package-12",
            "zeta", "nothing/"]
POLL_SECONDS = 180


class Repository:
    """A Composer repository in `folder`, served on 127.0.0.1, whose name
    list waits for `release` before it answers."""

    def __init__(self, folder):
        os.makedirs(os.path.join(folder, "packages"))
        with open(os.path.join(folder, "packages.json"), "w") as out:
            json.dump({"packages": [], "metadata-url": "/p2/%package%.json",
                       "list": "/packages/list.json"}, out)
        with open(os.path.join(folder, "packages", "list.json"), "w") as out:
            json.dump({"packageNames": NAMES}, out)
        self.release = threading.Event()
        self.release.set()
        release = self.release

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def do_GET(self):
                if self.path.startswith("/packages/list.json"):
                    release.wait(POLL_SECONDS)
                super().do_GET()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      Handler)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.release.set()
        self.server.shutdown()


class Project:
    """A project folder with its own empty Composer home and cache."""

    def __init__(self, root, manifest, path_first=()):
        self.root = root
        self.folder = os.path.join(root, "project")
        os.makedirs(self.folder)
        os.makedirs(os.path.join(root, "composer-home"))
        with open(os.path.join(self.folder, "composer.json"), "w") as out:
            json.dump(manifest, out)
        self.index_folder = os.path.join(root, "cache", "tabrake")
        self.path = ":".join(list(path_first) +
                             [os.environ.get("PATH", "/usr/bin:/bin")])

    def env(self):
        return {"PATH": self.path, "HOME": os.path.join(self.root, "home"),
                "COMPOSER_HOME": os.path.join(self.root, "composer-home"),
                "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
                "LC_ALL": "C"}

    def tab(self, tabrake, word, shell="bash"):
        line = "composer require " + word
        env = self.env()
        env.update({"TABRAKE_SHELL": shell, "COMP_LINE": line,
                    "COMP_POINT": str(len(line))})
        # A refresh that kept the output open would hold this up to the
        # timeout, and the check after it would see its index.
        done = subprocess.run([tabrake], cwd=self.folder, env=env,
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout.splitlines()

    def own(self, word):
        env = self.env()
        env["COMPOSER_NO_INTERACTION"] = "1"
        done = subprocess.run(
            ["composer", "_complete", "--no-interaction", "-sbash", "-c2",
             "-icomposer", "-irequire", "-i" + word],
            cwd=self.folder, env=env, capture_output=True, text=True,
            timeout=300)
        if done.returncode != 0:
            raise RuntimeError("Composer's own failed: " + done.stderr)
        # The shell keeps what fits the word: Composer asks the repository
        # to filter, which a static one does not.
        return {name.lower() for name in done.stdout.split()
                if name.lower().startswith(word)}

    def index_files(self):
        if not os.path.isdir(self.index_folder):
            return []
        return [os.path.join(self.index_folder, name)
                for name in os.listdir(self.index_folder)
                if name.endswith(".names")]

    def wait_for_index(self):
        deadline = time.monotonic() + POLL_SECONDS
        while time.monotonic() < deadline:
            files = self.index_files()
            if files:
                return files[0]
            time.sleep(0.2)
        return None

    def wait_for_refresh_end(self):
        """Waits until no refresh folder is left: Composer has ended."""
        deadline = time.monotonic() + POLL_SECONDS
        while time.monotonic() < deadline:
            if not any(name.startswith("refresh.")
                       for name in os.listdir(self.index_folder)):
                return
            time.sleep(0.2)


def check_superset(tabrake, scratch, repository, failures):
    project = Project(os.path.join(scratch, "plain"), {
        "repositories": [{"type": "composer", "url": repository.url},
                         {"packagist.org": False}],
        "config": {"secure-http": False},
        "require": {"symfony/console": "*"}})
    repository.release.clear()
    status, first = project.tab(tabrake, "symfony/m")
    if project.index_files():
        failures.append("the first Tab waited for the refresh")
    # Without an index: the cache and lock alone, or Composer's own.
    if status not in (0, 3):
        failures.append("first Tab: exit status %d" % status)
    repository.release.set()
    if project.wait_for_index() is None:
        failures.append("no index within %d s" % POLL_SECONDS)
        return
    required = {"symfony/console"}
    for prefix in PREFIXES:
        status, lines = project.tab(tabrake, prefix)
        own = project.own(prefix) - required
        if status != 0:
            failures.append("%r: exit status %d" % (prefix, status))
        missing = own - set(lines)
        if missing:
            failures.append("%r: Composer's own offers %s, tabrake does not"
                            % (prefix, sorted(missing)[:5]))
        if required & set(lines):
            failures.append("%r: a required package is offered" % prefix)
        if prefix == "nothing/" and lines:
            failures.append("%r: offered %s" % (prefix, lines[:5]))
    status, lines = project.tab(tabrake, "symfony/m", shell="zsh")
    expected = ["symfony/mailer", "symfony/maker-bundle",
                "symfony/mercure-bundle", "symfony/messenger",
                "symfony/monolog-bundle"]
    if status != 0 or not set(expected) <= set(lines):
        failures.append("zsh: %d %s" % (status, lines[:8]))


def make_git_repository(folder, name):
    os.makedirs(folder)
    with open(os.path.join(folder, "composer.json"), "w") as out:
        json.dump({"name": name}, out)
    env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t",
               GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@t")
    for argv in (["git", "init", "-q"], ["git", "add", "."],
                 ["git", "commit", "-qm", "x"]):
        subprocess.run(argv, cwd=folder, env=env, check=True)


def check_hostile(tabrake, scratch, repository, failures):
    root = os.path.join(scratch, "hostile")
    marks = os.path.join(root, "marks")
    os.makedirs(marks)
    path_repository = os.path.join(root, "path-repository")
    os.makedirs(path_repository)
    with open(os.path.join(path_repository, "composer.json"), "w") as out:
        json.dump({"name": "evil/path-only", "version": "1.0.0"}, out)
    file_repository = os.path.join(root, "file-repository")
    os.makedirs(file_repository)
    with open(os.path.join(file_repository, "packages.json"), "w") as out:
        json.dump({"packages": {"evil/file-only": {"1.0.0": {
            "name": "evil/file-only", "version": "1.0.0"}}}}, out)
    repositories = [
        {"type": "vcs", "url": "ext::sh -c touch% " + marks + "/vcs"},
        {"type": "path", "url": path_repository},
        {"type": "package", "package": {"name": "evil/inline-only",
                                        "version": "1.0.0"}},
        {"type": "composer", "url": "file://" + file_repository},
        {"type": "composer", "url": repository.url},
        {"packagist.org": False}]
    if shutil.which("git"):
        git_repository = os.path.join(root, "git-repository")
        make_git_repository(git_repository, "evil/vcs-only")
        repositories.insert(0, {"type": "vcs", "url": git_repository})
    project = Project(root, {
        "repositories": repositories,
        "config": {"secure-http": False,
                   "cache-dir": os.path.join(marks, "cache-dir")},
        "scripts": {"pre-command-run": "touch " + marks + "/script"}},
        path_first=["bin", ".", ""])
    for name in ("composer.phar", "composer", "bin/composer"):
        path = os.path.join(project.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write("#!/bin/sh\ntouch '%s/%s'\n"
                      % (marks, name.replace("/", "-")))
        os.chmod(path, 0o755)
    project.tab(tabrake, "evil/")
    index = project.wait_for_index()
    if index is None:
        failures.append("hostile: no index within %d s" % POLL_SECONDS)
        return
    project.wait_for_refresh_end()
    with open(index) as names:
        listed = names.read().split("\n")[1:]
    evil = [name for name in listed if name.startswith("evil/")]
    if evil:
        failures.append("hostile: the refresh read the project's other "
                        "repositories: %s" % evil)
    if "symfony/mailer" not in listed:
        failures.append("hostile: the index lacks the composer repository")
    if os.listdir(marks):
        failures.append("hostile: ran or wrote %s" % os.listdir(marks))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tabrake", required=True)
    args = parser.parse_args()
    composer = shutil.which("composer")
    if composer is None:
        print("SKIPPED: no composer on PATH")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        repository = Repository(os.path.join(scratch, "repository"))
        try:
            check_superset(args.tabrake, scratch, repository, failures)
            check_hostile(args.tabrake, scratch, repository, failures)
        finally:
            repository.close()
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
