#include "program/engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using namespace std::literals;
using test_util::make_dirs;
using test_util::write_file;

// A file of a case's directory; a path ending in "/" is an empty folder.
struct File {
  std::string_view path, text;
};

struct Case {
  std::string_view what;
  std::vector<File> files;
  std::string_view line;
  // The answer as shown(): "candidates: " and the lines, "not mine",
  // "directories", or "Error: " and the message.
  std::string_view want;
  Shell shell = Shell::kZsh;
  // "NAME=value" entries after the defaults (later ones win); "{T}" stands
  // for the case's directory.
  std::vector<std::string_view> env = {};
  // COMP_POINT as given; empty for the end of the line.
  std::string_view point = {};
  bool insert_all = false;
  // The working directory of the run, within the case's directory.
  std::string_view cwd = {};
};

// The engine's answer as one line: each candidate follows a space, with
// blanks and control bytes written as \xHH so that no name can hide in
// the spacing.
std::string shown(const Result<EngineAnswer>& answer) {
  if (!answer) return "Error: " + answer.error().message;
  switch (answer->status) {
    case EngineStatus::kNotMine:
      return answer->lines.empty() ? "not mine" : "not mine with lines";
    case EngineStatus::kDirectories:
      return answer->lines.empty() ? "directories" : "directories with lines";
    case EngineStatus::kCandidates:
      break;
  }
  std::string out = "candidates:";
  for (const std::string& line : answer->lines) {
    out += ' ';
    if (line.empty()) out += "(empty)";
    for (const char c : line) {
      if (static_cast<unsigned char>(c) <= ' ') {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
        out += hex;
      } else {
        out += c;
      }
    }
  }
  return out;
}

std::string replaced(std::string_view text, const std::string& dir) {
  std::string out(text);
  for (std::size_t at = out.find("{T}"); at != std::string::npos;
       at = out.find("{T}", at + dir.size())) {
    out.replace(at, 3, dir);
  }
  return out;
}

// Runs `c` in a fresh directory `dir` (made the working directory for the
// run) and returns shown() of the answer.
std::string run_case(const Case& c, const std::string& dir) {
  make_dirs(dir);
  for (const File& file : c.files) {
    const std::string path = dir + "/" + std::string(file.path);
    make_dirs(path.substr(0, path.rfind('/')));
    if (!file.path.ends_with('/')) write_file(path, file.text);
  }
  ComposerEnvironment environment;
  for (const std::string_view entry :
       {"HOME={T}/home", "COMPOSER_HOME={T}/composer-home",
        "COMPOSER_CACHE_DIR={T}/cache"}) {
    environment.variables.push_back(replaced(entry, dir));
  }
  for (const std::string_view entry : c.env) {
    environment.variables.push_back(replaced(entry, dir));
  }
  const std::string line(c.line);
  std::size_t characters = 0;
  for (const char byte : line) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  }
  const std::string point =
      c.point.empty() ? std::to_string(characters) : std::string(c.point);
  EngineRequest request;
  request.shell = c.shell;
  request.line = line.c_str();
  request.point = point.c_str();
  request.insert_all = c.insert_all;
  request.environment = std::move(environment);

  char old_cwd[4096];
  if (getcwd(old_cwd, sizeof old_cwd) == nullptr) return "getcwd failed";
  const std::string cwd = dir + "/" + std::string(c.cwd);
  make_dirs(cwd);
  if (chdir(cwd.c_str()) != 0) return std::strerror(errno);
  const Result<EngineAnswer> answer = run_engine(request);
  if (chdir(old_cwd) != 0) return std::strerror(errno);
  return shown(answer);
}

// A project with a name, platform and package requirements in both
// sections, scripts, and a lock whose lists overlap the manifest's.
constexpr std::string_view kManifest = R"({
  "name": "me/app",
  "require": {"php": ">=8.1", "ext-json": "*", "acme/rocket": "^1",
              "monolog/monolog": "^3"},
  "require-dev": {"phpunit/phpunit": "^10"},
  "scripts": {"test": "phpunit", "test:unit": "phpunit --unit",
              "post-install-cmd": "x", "lint": ["y"]}
})";
constexpr std::string_view kLock = R"({
  "content-hash": "0",
  "packages": [{"name": "acme/rocket", "version": "1.0.0"},
               {"name": "monolog/monolog"}, {"name": "psr/log"}],
  "packages-dev": [{"name": "phpunit/phpunit"}, {"name": "sebastian/diff"}],
  "platform": {"php": ">=8.1"}
})";
constexpr std::string_view kUnnamedManifest =
    R"({"require": {"acme/rocket": "^1"}})";
// Composer 2's installed.json and Composer 1's.
constexpr std::string_view kInstalled2 = R"({
  "packages": [{"name": "inst/one"}, {"name": "inst/two"}],
  "dev": true, "dev-package-names": ["inst/two"]})";
constexpr std::string_view kInstalled1 =
    R"([{"name": "old/one", "version": "1.0"}, {"name": "old/two"}])";

// Every name of kManifest and kLock that update offers.
constexpr std::string_view kUpdateNames =
    "candidates: acme/rocket monolog/monolog phpunit/phpunit psr/log "
    "sebastian/diff";

class EngineTest : public test_util::TempDirTest {};

TEST_F(EngineTest, Answers) {
  const Case kCases[] = {
      // Where the names come from.
      {"the lock's lists and the root requirements, less platform names",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer update ",
       kUpdateNames},
      {"remove: the manifest's requirements, platform names too",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer remove ",
       "candidates: acme/rocket ext-json monolog/monolog php phpunit/phpunit"},
      {"bump: the same, as Composer's own offers them",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer bump ",
       "candidates: acme/rocket ext-json monolog/monolog php phpunit/phpunit"},
      {"no lock: Composer 2's installed.json",
       {{"composer.json", kUnnamedManifest},
        {"vendor/composer/installed.json", kInstalled2}},
       "composer update ",
       "candidates: acme/rocket inst/one inst/two"},
      {"no lock: Composer 1's installed.json",
       {{"composer.json", kUnnamedManifest},
        {"vendor/composer/installed.json", kInstalled1}},
       "composer reinstall ",
       "candidates: acme/rocket old/one old/two"},
      {"a lock wins over installed.json",
       {{"composer.json", kUnnamedManifest},
        {"composer.lock", R"({"packages": [{"name": "lock/ed"}]})"},
        {"vendor/composer/installed.json", kInstalled2}},
       "composer update ",
       "candidates: acme/rocket lock/ed"},
      {"COMPOSER names the manifest, and so the lock",
       {{"composer.json", kManifest},
        {"composer.lock", kLock},
        {"other.json", R"({"require": {"oth/er": "1"}})"},
        {"other.lock", R"({"packages": [{"name": "oth/locked"}]})"}},
       "composer update ",
       "candidates: oth/er oth/locked",
       Shell::kZsh,
       {"COMPOSER=other.json"}},
      {"COMPOSER set on the line",
       {{"composer.json", kManifest},
        {"alt.json", R"({"require": {"al/t": "1"}})"}},
       "COMPOSER='alt.json' composer remove ",
       "candidates: al/t"},
      {"config.vendor-dir of the manifest",
       {{"composer.json",
         R"({"require": {"a/a": "1"}, "config": {"vendor-dir": "lib/deps"}})"},
        {"vendor/composer/installed.json", kInstalled1},
        {"lib/deps/composer/installed.json", kInstalled2}},
       "composer update ",
       "candidates: a/a inst/one inst/two"},
      {"COMPOSER_VENDOR_DIR over config.vendor-dir",
       {{"composer.json",
         R"({"require": {"a/a": "1"}, "config": {"vendor-dir": "lib/deps"}})"},
        {"lib/deps/composer/installed.json", kInstalled2},
        {"elsewhere/composer/installed.json", kInstalled1}},
       "composer update ",
       "candidates: a/a old/one old/two",
       Shell::kZsh,
       {"COMPOSER_VENDOR_DIR=elsewhere"}},
      {"zsh also offers the vendor folders, as zsh's own does",
       {{"composer.json", kUnnamedManifest}, {"vendor/fold/er/", ""}},
       "composer update ",
       "candidates: acme/rocket fold/er"},
      {"fish does not",
       {{"composer.json", kUnnamedManifest}, {"vendor/fold/er/", ""}},
       "composer update ",
       "candidates: acme/rocket",
       Shell::kFish},
      {"require: Composer's cache less the requirements, a dev version once",
       {{"composer.json", kUnnamedManifest},
        {"cache/repo/x/provider-acme~rocket.json", "{}"},
        {"cache/repo/x/provider-acme~rocket~dev.json", "{}"},
        {"cache/repo/x/provider-zeta~y.json", "{}"},
        {"cache/repo/x/provider-zeta~y~dev.json", "{}"},
        {"cache/repo/x/provider-zeta~z~dev.json", "{}"}},
       "composer require ",
       "candidates: zeta/y zeta/z"},
      {"require in a folder without a manifest: the cache alone",
       {{"cache/repo/x/provider-acme~rocket.json", "{}"},
        {"cache/repo/x/provider-acme~rocket~dev.json", "{}"},
        {"cache/repo/x/provider-acme~jet.json", "{}"}},
       "composer require ",
       "candidates: acme/jet acme/rocket"},
      {"require: one local name alone leaves the search to Composer's own",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer require psr/",
       "not mine"},
      {"require: two local names that fit are offered",
       {{"composer.json", kManifest}, {"composer.lock", kLock},
        {"cache/repo/x/provider-psr~container.json", "{}"}},
       "composer require psr/",
       "candidates: psr/container psr/log",
       Shell::kBash},
      {"require: a requirement in other case is no new name",
       {{"composer.json", R"({"require": {"Acme/Rocket": "1"}})"},
        {"cache/repo/x/provider-acme~rocket.json", "{}"},
        {"cache/repo/x/provider-acme~jet.json", "{}"},
        {"cache/repo/x/provider-acme~jab.json", "{}"}},
       "composer r acme/",
       "candidates: acme/jab acme/jet"},
      {"init --require: the cache",
       {{"cache/repo/x/provider-acme~rocket.json", "{}"},
        {"cache/repo/x/provider-acme~jet.json", "{}"}},
       "composer init --require=acme/",
       "candidates: acme/jet acme/rocket"},
      {"bash: require with nothing fitting goes to Composer's own",
       {{"composer.json", kUnnamedManifest}},
       "composer require zz",
       "not mine",
       Shell::kBash},
      {"bash: update with nothing fitting offers nothing",
       {{"composer.json", kUnnamedManifest}},
       "composer update zz",
       "candidates:",
       Shell::kBash},

      // In which project.
      {"global: Composer's home project",
       {{"composer.json", kManifest},
        {"composer-home/composer.json", R"({"require": {"glo/bal": "1"}})"}},
       "composer global update ",
       "candidates: glo/bal"},
      {"global through XDG when COMPOSER_HOME is unset",
       {{"home/.config/composer/composer.json",
         R"({"require": {"x/dg": "1"}})"}},
       "composer global remove ",
       "candidates: x/dg",
       Shell::kZsh,
       {"COMPOSER_HOME=", "XDG_CONFIG_HOME={T}/home/.config"}},
      {"-d DIR",
       {{"composer.json", kManifest},
        {"sub/composer.json", R"({"require": {"s/ub": "1"}})"}},
       "composer -d sub update ",
       "candidates: s/ub"},
      {"--working-dir=DIR, after the command",
       {{"composer.json", kManifest},
        {"sub/composer.json", R"({"require": {"s/ub": "1"}})"},
        {"sub/composer.lock", R"({"packages": [{"name": "s/lock"}]})"}},
       "composer update --working-dir=sub ",
       "candidates: s/lock s/ub"},
      // A parent's manifest is taken only below the home ({T}/home).
      {"a subfolder: the nearest parent's manifest, as Composer takes it",
       {{"home/p/composer.json", R"({"require": {"out/er": "1"}})"},
        {"home/p/a/composer.json", kManifest},
        {"home/p/a/composer.lock", kLock}},
       "composer update ",
       kUpdateNames, Shell::kZsh, {}, {}, false, "home/p/a/b/c"},
      {"a subfolder: the parent's scripts are commands",
       {{"home/p/composer.json", kManifest}},
       "composer t",
       "candidates: test test:unit", Shell::kBash, {}, {}, false,
       "home/p/src"},
      {"a subfolder: COMPOSER names the manifest looked for",
       {{"home/p/composer.json", R"({"require": {"js/on": "1"}})"},
        {"home/p/other.json", R"({"require": {"oth/er": "1"}})"}},
       "composer remove ",
       "candidates: oth/er", Shell::kZsh, {"COMPOSER=other.json"}, {}, false,
       "home/p/src"},
      {"a subfolder with -n: no parent's manifest",
       {{"home/p/composer.json", kManifest}},
       "composer -n update ",
       "Error: No such file or directory (os error 2)", Shell::kZsh, {}, {},
       false, "home/p/src"},
      {"a subfolder with COMPOSER_NO_INTERACTION: no parent's manifest",
       {{"home/p/composer.json", kManifest}},
       "composer update ",
       "Error: No such file or directory (os error 2)", Shell::kZsh,
       {"COMPOSER_NO_INTERACTION=1"}, {}, false, "home/p/src"},
      {"a subfolder: outdated never looks up",
       {{"home/p/composer.json", kManifest}},
       "composer outdated ",
       "Error: No such file or directory (os error 2)", Shell::kZsh, {}, {},
       false, "home/p/src"},
      {"a subfolder: Composer's config.json refuses parents",
       {{"home/p/composer.json", kManifest},
        {"composer-home/config.json",
         R"({"config": {"use-parent-dir": false}})"}},
       "composer update ",
       "Error: No such file or directory (os error 2)", Shell::kZsh, {}, {},
       false, "home/p/src"},
      // Outside the home, a subfolder is a folder without a manifest: what
      // holds the folders above it is not the user's to say.
      {"a subfolder outside the home: no parent's manifest",
       {{"composer.json", kManifest}, {"home/", ""}},
       "composer update ",
       "Error: No such file or directory (os error 2)", Shell::kZsh, {}, {},
       false, "src"},
      {"a subfolder outside the home: the parent's scripts are no commands",
       {{"composer.json", kManifest}, {"home/", ""}},
       "composer t",
       "not mine", Shell::kBash, {}, {}, false, "src"},
      {"a subfolder without HOME: no parent's manifest",
       {{"home/p/composer.json", kManifest}},
       "composer update ",
       "Error: No such file or directory (os error 2)", Shell::kZsh,
       {"HOME="}, {}, false, "home/p/src"},
      {"a subfolder: the search stops at the home",
       {{"composer.json", kManifest}},
       "composer update ",
       "Error: No such file or directory (os error 2)", Shell::kZsh,
       {"HOME={T}"}, {}, false, "src"},
      {"-d ~/DIR takes HOME",
       {{"home/p/composer.json", R"({"require": {"h/ome": "1"}})"}},
       "composer -d ~/p remove ",
       "candidates: h/ome"},

      // The line.
      {"an abbreviated command",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer upd ",
       kUpdateNames},
      {"a redirection is no argument",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer show 2>/dev/null ",
       kUpdateNames},
      {"names given before and after the cursor are left out",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer update psr/log  sebastian/diff",
       "candidates: acme/rocket monolog/monolog phpunit/phpunit",
       Shell::kZsh,
       {},
       "24"},
      {"--with leaves out the other --with values, not the arguments",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer update psr/log --with=acme/rocket --with=",
       "candidates: monolog/monolog phpunit/phpunit psr/log sebastian/diff"},
      {"show takes one package: the second word is not mine",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer show psr/log ",
       "not mine"},
      {"a command Composer's own knows better",
       {{"composer.json", kManifest}},
       "composer config ",
       "not mine"},
      {"not Composer",
       {{"composer.json", kManifest}},
       "git update ",
       "not mine"},
      {"the value of -d",
       {{"composer.json", kManifest}},
       "composer -d ",
       "directories"},
      {"COMP_POINT not a count",
       {{"composer.json", kManifest}},
       "composer update ",
       "Error: Could not get arguments",
       Shell::kZsh,
       {},
       "16x"},

      // Platform names, the root package.
      {"why: installed, the root and platform names",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer why ",
       "candidates: acme/rocket ext-json me/app monolog/monolog php "
       "phpunit/phpunit psr/log sebastian/diff"},
      {"why-not: platform names too",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer why-not ",
       "candidates: acme/rocket ext-json monolog/monolog php phpunit/phpunit "
       "psr/log sebastian/diff"},
      {"require: the lock's names that composer.json does not require",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer require ",
       "candidates: psr/log sebastian/diff"},
      {"suggests: the root package, no platform names",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer suggests ",
       "candidates: acme/rocket me/app monolog/monolog phpunit/phpunit "
       "psr/log sebastian/diff"},
      {"browse: an unnamed root is __root__",
       {{"composer.json", kUnnamedManifest}},
       "composer browse ",
       "candidates: __root__ acme/rocket"},
      {"outdated: no root package",
       {{"composer.json", kUnnamedManifest}},
       "composer outdated ",
       "candidates: acme/rocket"},

      // Scripts.
      {"run-script: every script, events included",
       {{"composer.json", kManifest}},
       "composer run-script ",
       "candidates: lint post-install-cmd test test:unit"},
      {"the command word: scripts that are commands",
       {{"composer.json", kManifest}},
       "composer t",
       "candidates: test test:unit",
       Shell::kBash},
      {"the command word: commands, aliases and scripts, as Composer's own",
       {{"composer.json", R"({"scripts": {"dev": "x", "setup": "y"}})"}},
       "composer de",
       "candidates: depends dev",
       Shell::kBash},
      {"the command word: aliases with their commands",
       {{"composer.json", kUnnamedManifest}},
       "composer u",
       "candidates: u update upgrade",
       Shell::kBash},
      {"help: the commands and scripts without aliases",
       {{"composer.json", kManifest}},
       "composer help u",
       "candidates: update",
       Shell::kBash},
      {"the command word: an event is no command",
       {{"composer.json", kManifest}},
       "composer post-",
       "not mine",
       Shell::kBash},
      {"a script command abbreviated takes no package names",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer lint ",
       "not mine"},

      // Broken files.
      {"a broken lock contributes nothing; the manifest's names still come",
       {{"composer.json", kManifest},
        {"composer.lock", R"({"packages": [{"name": "psr/log"},)"}},
       "composer update ",
       "candidates: acme/rocket monolog/monolog phpunit/phpunit"},
      {"a broken lock falls back to installed.json",
       {{"composer.json", kUnnamedManifest},
        {"composer.lock", "<<<<<<< HEAD\n"},
        {"vendor/composer/installed.json", kInstalled2}},
       "composer update ",
       "candidates: acme/rocket inst/one inst/two"},
      {"a broken manifest is an error",
       {{"composer.json", R"({"require": {"a/b": })"}},
       "composer update ",
       "Error: expected value at line 1 column 21"},
      {"no manifest is an error",
       {},
       "composer update ",
       "Error: No such file or directory (os error 2)"},
      {"a broken manifest: still the commands",
       {{"composer.json", "{"}},
       "composer dump",
       "candidates: dump-autoload dumpautoload",
       Shell::kBash},

      // Names Composer would not accept, or holds in lower case.
      {"hostile names are dropped; upper case is lowered",
       {{"composer.json",
         R"({"require": {"a/b;touch x": "1", "a/b\nc/d": "1", "a/b c": "1",
             "a/b\u0000": "1", "-a/b": "1", "a/b/c": "1", "Acme/Loud": "1",
             "PHP": "1", "ext-foo bar": "1", "ok/ok": "1"}})"},
        {"composer.lock",
         R"j({"packages": [{"name": "x/y$(id)"}, {"name": "x/y\u0000z"},
             {"name": "x/y\tz"}, {"name": "Lock/Ed"}]})j"}},
       "composer remove ",
       "candidates: acme/loud ok/ok php"},
      {"hostile installed names are dropped",
       {{"composer.json", R"({"require": {}})"},
        {"composer.lock",
         R"j({"packages": [{"name": "x/y$(id)"}, {"name": "x/y\u0000z"},
             {"name": "x/y\tz"}, {"name": "Lock/Ed"}, {"name": "`a`/b"}]})j"}},
       "composer update ",
       "candidates: lock/ed"},

      // Files that a reader would not finish fail every word, the command
      // word and options too, so that none is handed over; a lock that is
      // text but not JSON only contributes nothing.
      {"a lock holding a NUL byte: no command word",
       {{"composer.json", kManifest},
        {"composer.lock", "{\"packages\": [{\"name\": \"a/\0b\"}]}"sv}},
       "composer lin",
       "Error: stream contained a NUL byte",
       Shell::kBash},
      {"an installed.json that is not UTF-8: no option",
       {{"composer.json", kManifest},
        {"vendor/composer/installed.json",
         "{\"packages\": [{\"name\": \"caf\xe9/x\"}]}"}},
       "composer update --no-d",
       "Error: stream did not contain valid UTF-8",
       Shell::kBash},
      {"a manifest that is a folder: not even after a redirection",
       {{"composer.json/", ""}},
       "composer show 2>/dev/n",
       "Error: Could not find composer file",
       Shell::kBash},
      {"-d names a readable project; the working directory's lock is not",
       {{"composer.json", kManifest},
        {"composer.lock", "{\"packages\": [{\"name\": \"a/\0b\"}]}"sv},
        {"app/composer.json", kManifest}},
       "composer run-script -d app zz",
       "Error: stream contained a NUL byte",
       Shell::kBash},
      {"a lock with a merge conflict: the command word still",
       {{"composer.json", kManifest},
        {"composer.lock", "<<<<<<< HEAD\n{\"packages\": []}\n=======\n"}},
       "composer lin",
       "candidates: lint",
       Shell::kBash},

      // bash: what readline puts in place of the text it completes.
      {"bash: after a word break, only the rest",
       {{"composer.json", kManifest}},
       "composer run-script test:u",
       "candidates: unit",
       Shell::kBash},
      {"bash: after an opening ', the whole name",
       {{"composer.json", kManifest}},
       "composer run-script 'test:u",
       "candidates: test:unit",
       Shell::kBash},
      {"bash: after an opening \", the whole name",
       {{"composer.json", kManifest}},
       "composer run-script \"test:",
       "candidates: test:unit",
       Shell::kBash},
      {"bash: a quoted option word keeps its option",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer update \"--with=ps",
       "candidates: --with=psr/log",
       Shell::kBash},
      {"bash: names filtered by the typed prefix, quotes removed",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer update 'p's",
       "candidates: psr/log",
       Shell::kBash},
      {"bash: Esc-* inserts every name",
       {{"composer.json", kManifest}, {"composer.lock", kLock}},
       "composer update 'p",
       "candidates: phpunit/phpunit psr/log",
       Shell::kBash,
       {},
       {},
       true},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << c.line);
    const std::string dir = dir_->path() + "/case" + std::to_string(n++);
    EXPECT_EQ(run_case(c, dir), c.want);
  }
}

// A parent folder's manifest is taken only when it is the user's own: a
// folder or manifest that another user owns or may write decides nothing,
// and the search then ends as if no folder held one.
TEST_F(EngineTest, ParentManifestOnlyTheUsersOwn) {
  constexpr std::string_view kTaken = "candidates: p/arent";
  constexpr std::string_view kNone =
      "Error: No such file or directory (os error 2)";
  const auto mode = [](const std::string& path, mode_t bits) {
    ASSERT_EQ(chmod(path.c_str(), bits), 0) << path;
  };
  const auto owner = [](const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
  };
  constexpr uid_t kOther = 65534;
  struct Row {
    const char* what;
    // Changes the project {T}/home/p, whose subfolder src is the working
    // directory.
    std::function<void(const std::string& p)> change;
    std::string_view want;
    bool needs_root = false;
    std::string_view cwd = "home/p/src";
  };
  const Row kRows[] = {
      {"the user's own folder and manifest", [](const std::string&) {},
       kTaken},
      {"a folder its group may write, the group the user's own",
       [&](const std::string& p) {
         owner(p, static_cast<uid_t>(-1), getegid());
         mode(p, 0775);
       },
       kTaken},
      {"a folder all may write, as /tmp",
       [&](const std::string& p) { mode(p, 01777); }, kNone},
      {"a folder another group may write",
       [&](const std::string& p) {
         owner(p, static_cast<uid_t>(-1), kOther);
         mode(p, 0775);
       },
       kNone, true},
      {"a folder another user owns",
       [&](const std::string& p) { owner(p, kOther, kOther); }, kNone, true},
      {"a manifest another user owns",
       [&](const std::string& p) { owner(p + "/composer.json", kOther, kOther); },
       kNone, true},
      {"a manifest all may write",
       [&](const std::string& p) { mode(p + "/composer.json", 0666); }, kNone},
      {"a manifest linked to a file all may write",
       [&](const std::string& p) {
         write_file(p + "/../shared.json", R"({"require": {"s/hared": "1"}})");
         mode(p + "/../shared.json", 0666);
         ASSERT_EQ(unlink((p + "/composer.json").c_str()), 0);
         ASSERT_EQ(symlink("../shared.json", (p + "/composer.json").c_str()),
                   0);
       },
       kNone},
      {"the nearest not the user's: no farther one either",
       [&](const std::string& p) {
         make_dirs(p + "/q/src");
         write_file(p + "/q/composer.json", R"({"require": {"q/q": "1"}})");
         mode(p + "/q", 0777);
       },
       kNone, false, "home/p/q/src"},
  };
  int n = 0;
  std::string not_run;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    if (row.needs_root && !test_util::running_as_root()) {
      not_run += std::string(not_run.empty() ? "" : "; ") + row.what;
      continue;
    }
    const std::string dir = dir_->path() + "/owner" + std::to_string(n++);
    const std::string project = dir + "/home/p";
    make_dirs(project + "/src");
    write_file(project + "/composer.json", R"({"require": {"p/arent": "1"}})");
    ASSERT_NO_FATAL_FAILURE(row.change(project));
    const Case c{row.what, {}, "composer remove ", row.want, Shell::kZsh,
                 {}, {}, false, row.cwd};
    EXPECT_EQ(run_case(c, dir), row.want);
  }
  if (!not_run.empty()) {
    GTEST_SKIP() << "giving a file to another user needs root; not run: "
                 << not_run;
  }
}

// zsh and fish show a description beside a command or option: Composer's
// own, from the command table, after a tab, for commands, aliases, script
// commands and options; none for package names.
TEST_F(EngineTest, Descriptions) {
  test_util::write_file("composer.json",
                        R"({"require": {"a/b": "1"}, "scripts": {"abo": "x"}})");
  struct Ask {
    const char* line;
    const char* wanted;
  };
  for (const Ask& ask : {
           Ask{"composer ab", "about\tShows a short information about Composer"},
           Ask{"composer ab", "abo\tRuns the abo script as defined in composer.json"},
           Ask{"composer u", "upgrade\tUpdates your dependencies to the latest "
                             "version according to composer.json, and updates "
                             "the composer.lock file"},
           Ask{"composer update --no-de",
               "--no-dev\tDisables installation of require-dev packages."},
           Ask{"composer update -", "-n\tDo not ask any interactive question"},
           Ask{"composer remove ", "a/b"},
       }) {
    for (const Shell shell : {Shell::kZsh, Shell::kFish}) {
      SCOPED_TRACE(testing::Message() << ask.line << " in shell "
                                      << static_cast<int>(shell));
      const std::string point = std::to_string(std::strlen(ask.line));
      EngineRequest request;
      request.shell = shell;
      request.line = ask.line;
      request.point = point.c_str();
      const Result<EngineAnswer> answer = run_engine(request);
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      EXPECT_NE(std::find(answer->lines.begin(), answer->lines.end(),
                          std::string(ask.wanted)),
                answer->lines.end());
    }
  }
}

// A manifest of 25,000 names: a Tab offers at most 5,000, those that
// begin with the word first.
TEST_F(EngineTest, LargeSetsAreBounded) {
  std::string manifest = R"({"require": {)";
  for (int i = 0; i < 25000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v/n%05d", i);
    manifest += std::string(i == 0 ? "" : ",") + "\"" + name + "\": \"1\"";
  }
  manifest += "}}";
  test_util::write_file("composer.json", manifest);
  for (const Shell shell : {Shell::kBash, Shell::kZsh}) {
    struct Ask {
      const char* line;
      std::size_t count;
      const char* first;
      const char* last;
    };
    for (const Ask& ask : {Ask{"composer update ", 5000, "v/n00000", "v/n04999"},
                           Ask{"composer update v/n21", 1000, "v/n21000",
                               "v/n21999"}}) {
      SCOPED_TRACE(ask.line);
      const std::string point = std::to_string(std::strlen(ask.line));
      EngineRequest request;
      request.shell = shell;
      request.line = ask.line;
      request.point = point.c_str();
      const Result<EngineAnswer> answer = run_engine(request);
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      ASSERT_EQ(answer->lines.size(), ask.count);
      EXPECT_EQ(answer->lines.front(), ask.first);
      EXPECT_EQ(answer->lines.back(), ask.last);
    }
  }
}

}  // namespace
}  // namespace tabrake
