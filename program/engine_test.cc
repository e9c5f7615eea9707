/*
 * Drives run_engine end to end. Each case writes its files into a fresh folder under the test's
 * temporary directory and builds an EngineRequest whose HOME, COMPOSER_HOME and COMPOSER_CACHE_DIR
 * point inside that folder. The answer, flattened by shown(), is compared with the expected text.
 * run_case does the writing and builds the request, deriving COMP_POINT as the line's character
 * count unless a case gives one. Every request names its working directory, so the process's own
 * is never changed and cases cannot see each other's files.
 */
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

#include "base/file_stamp.h"
#include "base/utf8.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using namespace std::literals;
using test_util::make_dirs;
using test_util::write_file;

// A file of a case's directory; a path ending in "/" is an empty folder.
struct File {
  // Both are string_views, so a text written with the sv suffix keeps its length past an embedded
  // NUL byte; the lock rows that test a NUL rely on that. path is relative to the case's directory
  // and may name subfolders, which run_case creates first.
  std::string_view path, text;
};

// One row of a table test: the files to lay out, the command line, and the expected shown() text.
// The remaining fields default to a zsh request with the cursor at the end of the line, run in the
// case's own directory.
struct Case {
  // Only a label for SCOPED_TRACE; it never reaches the engine.
  std::string_view what;
  // An empty list leaves a folder without any manifest, which the rows expecting the manifest's
  // "No such file or directory" error rely on.
  std::vector<File> files;
  // Passed as COMP_LINE; run_case counts its UTF-8 characters, not its bytes, when it derives
  // COMP_POINT.
  std::string_view line;
  // The answer as shown(): "candidates: " and the lines, "not mine",
  // "directories", or "Error: " and the message.
  std::string_view want;
  // zsh by default. bash's candidates are the text readline inserts in place of the completed
  // part, so bash rows show inserted text rather than bare names.
  Shell shell = Shell::kZsh;
  // "NAME=value" entries after the defaults (later ones win); "{T}" stands
  // for the case's directory.
  std::vector<std::string_view> env = {};
  // COMP_POINT as given; empty for the end of the line.
  std::string_view point = {};
  // Copied to EngineRequest::insert_all; only the last row of Answers sets it.
  bool insert_all = false;
  // The working directory of the run, within the case's directory.
  std::string_view cwd = {};
};

// The engine's answer as one line: each candidate follows a space, with
// blanks and control bytes written as \xHH so that no name can hide in
// the spacing.
std::string shown(const Result<EngineAnswer>& answer) {
  // A failed Result shows its error's message, so a row can pin the exact wording, e.g. "Error:
  // Could not get arguments".
  if (!answer) return "Error: " + answer.error().message;
  switch (answer->status) {
    case EngineStatus::kNotMine:
      // The hand-over statuses carry no candidates; a distinct text for stray lines makes a row
      // fail instead of hiding them.
      return answer->lines.empty() ? "not mine" : "not mine with lines";
    case EngineStatus::kDirectories:
      return answer->lines.empty() ? "directories" : "directories with lines";
    case EngineStatus::kCandidates:
    case EngineStatus::kInOrder:
      break;
  }
  // Both offering statuses share one format and differ only in this prefix. With no lines the
  // result is just "candidates:", which is how a row expects that nothing fits.
  std::string out =
      answer->status == EngineStatus::kInOrder ? "in order:" : "candidates:";
  for (const std::string& line : answer->lines) {
    out += ' ';
    // An empty candidate is shown as "(empty)", so it cannot vanish between two spaces.
    if (line.empty()) out += "(empty)";
    for (const char c : line) {
      // Compared as unsigned char, the space and every control byte are escaped, while bytes from
      // 0x80 up stay raw, so UTF-8 such as é passes through unchanged. A tab becomes \x09 and a
      // space \x20, leaving a plain space as the only separator between candidates.
      if (static_cast<unsigned char>(c) <= ' ') {
        char hex[5];
        // hex holds the four visible characters plus the terminator that snprintf writes.
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
        out += hex;
      } else {
        out += c;
      }
    }
  }
  return out;
}

// Replaces each "{T}" with dir. The search resumes after the inserted dir, so a dir that itself
// contains "{T}" is not expanded again. Example: "HOME={T}/home" with dir "/tmp/x/case0" gives
// "HOME=/tmp/x/case0/home".
std::string replaced(std::string_view text, const std::string& dir) {
  std::string out(text);
  for (std::size_t at = out.find("{T}"); at != std::string::npos;
       at = out.find("{T}", at + dir.size())) {
    out.replace(at, 3, dir);
  }
  return out;
}

// Runs `c` in a fresh directory `dir` (the request's working directory)
// and returns shown() of the answer.
std::string run_case(const Case& c, const std::string& dir) {
  // The directory is made even when files is empty, since it is the request's working directory.
  make_dirs(dir);
  for (const File& file : c.files) {
    const std::string path = dir + "/" + std::string(file.path);
    // rfind('/') finds the last slash, so a path ending in '/' creates that folder itself:
    // "vendor/fold/er/" makes dir/vendor/fold/er, and the write is skipped.
    make_dirs(path.substr(0, path.rfind('/')));
    if (!file.path.ends_with('/')) write_file(path, file.text);
  }
  // The three defaults keep HOME, Composer's home and its cache inside the case's folder, so the
  // user's real files are never read; the case's own entries are appended after them.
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
  // COMP_POINT counts characters: each byte that is not a UTF-8 continuation byte (10xxxxxx)
  // starts one. "café" is five bytes and gives 4.
  std::size_t characters = 0;
  for (const char byte : line) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  }
  // An explicit point is passed through untouched, including malformed ones such as "16x" that
  // test the argument error.
  const std::string point =
      c.point.empty() ? std::to_string(characters) : std::string(c.point);
  EngineRequest request;
  request.shell = c.shell;
  // The request holds only pointers into line and point; both locals live until run_engine
  // returns.
  request.line = line.c_str();
  request.point = point.c_str();
  request.insert_all = c.insert_all;
  // run_engine takes the request's environment over, so it is moved in rather than copied.
  request.environment = std::move(environment);
  // With an empty cwd this is dir plus a slash. A non-empty cwd is created next, so a run can
  // start in a subfolder whose parents hold the manifest.
  request.working_dir = dir + "/" + std::string(c.cwd);
  make_dirs(request.working_dir);
  return shown(run_engine(request));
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
// With kManifest this yields kUpdateNames: the lock's packages and packages-dev plus the
// manifest's require and require-dev, each name once. acme/rocket and monolog/monolog appear in
// both files but are offered once, and php and ext-json are left out for update.
constexpr std::string_view kLock = R"({
  "content-hash": "0",
  "packages": [{"name": "acme/rocket", "type": "library"},
               {"name": "monolog/monolog"}, {"name": "psr/log"}],
  "packages-dev": [{"name": "phpunit/phpunit"}, {"name": "sebastian/diff"}],
  "platform": {"php": ">=8.1"}
})";
// A names index: sorted, lower case, with lines no package name makes, and
// names the manifest requires.
constexpr std::string_view kIndex =
    "tabrake package names 1\n"
    "Acme/Up\n"
    "acme/jet\n"
    "acme/rocket\n"
    "evil/$(touch x)\n"
    "monolog/handler\n"
    "monolog/monolog\n"
    "psr/log-extra\n"
    "zeta/a\n";
// It has no name and no scripts, and its one requirement is acme/rocket. Rows using it show
// exactly what another source adds to that single name, and browse offers __root__ for it.
constexpr std::string_view kUnnamedManifest =
    R"({"require": {"acme/rocket": "^1"}})";
// Composer 2's installed.json and Composer 1's.
constexpr std::string_view kInstalled2 = R"({
  "packages": [{"name": "inst/one"}, {"name": "inst/two"}],
  "dev": true, "dev-package-names": ["inst/two"]})";
// Composer 1's file is a bare array rather than an object with "packages"; the names of both forms
// are offered alike.
constexpr std::string_view kInstalled1 =
    R"([{"name": "old/one", "type": "library"}, {"name": "old/two"}])";

// A project's and a global configuration for config's keys.
constexpr std::string_view kConfigManifest = R"({
  "config": {"platform": {"php": "8.1"}},
  "repositories": {"mine": {"type": "vcs", "url": "u"}},
  "extra": {"a": 1}
})";
// Written to {T}/composer-home/config.json, under the COMPOSER_HOME that run_case sets. Its
// allow-plugins entry yields both the key and allow-plugins.g/p.
constexpr std::string_view kGlobalConfig =
    R"({"config": {"allow-plugins": {"g/p": true}}})";

// Every name of kManifest and kLock that update offers.
constexpr std::string_view kUpdateNames =
    "candidates: acme/rocket monolog/monolog phpunit/phpunit psr/log "
    "sebastian/diff";

// Each test's files in a fresh folder, which the requests name as their
// working directory: the test process's own never changes.
class EngineTest : public ::testing::Test {
 protected:
  // A fresh temporary folder per test; rows take numbered subfolders of it, so their files never
  // meet.
  test_util::TempDir dir_;
};

TEST_F(EngineTest, Answers) {
  // Index row trace: kIndex gives acme/jet, monolog/handler and zeta/a. Acme/Up is not lower case,
  // evil/$(touch x) is no package name, and acme/rocket and monolog/monolog are required, so none
  // of those appear. psr/log and sebastian/diff come from the lock, while phpunit/phpunit is
  // required and withheld. In "config pla" the default key platform-check joins the project's
  // platform and platform.php.
  const Case kCases[] = {
      // Where the names come from.
      {.what =
           "the lock's lists and the root requirements, less platform names",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer update ",
       .want = kUpdateNames},
      {.what = "remove: the manifest's requirements, platform names too",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer remove ",
       .want = "candidates: acme/rocket ext-json monolog/monolog php "
               "phpunit/phpunit"},
      {.what = "bump: the same, as Composer's own offers them",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer bump ",
       .want = "candidates: acme/rocket ext-json monolog/monolog php "
               "phpunit/phpunit"},
      {.what = "no lock: Composer 2's installed.json",
       .files = {{"composer.json", kUnnamedManifest},
                 {"vendor/composer/installed.json", kInstalled2}},
       .line = "composer update ",
       .want = "candidates: acme/rocket inst/one inst/two"},
      {.what = "no lock: Composer 1's installed.json",
       .files = {{"composer.json", kUnnamedManifest},
                 {"vendor/composer/installed.json", kInstalled1}},
       .line = "composer reinstall ",
       .want = "candidates: acme/rocket old/one old/two"},
      {.what = "a lock wins over installed.json",
       .files = {{"composer.json", kUnnamedManifest},
                 {"composer.lock", R"({"packages": [{"name": "lock/ed"}]})"},
                 {"vendor/composer/installed.json", kInstalled2}},
       .line = "composer update ",
       .want = "candidates: acme/rocket lock/ed"},
      {.what = "COMPOSER names the manifest, and so the lock",
       .files = {{"composer.json", kManifest},
                 {"composer.lock", kLock},
                 {"other.json", R"({"require": {"oth/er": "1"}})"},
                 {"other.lock", R"({"packages": [{"name": "oth/locked"}]})"}},
       .line = "composer update ",
       .want = "candidates: oth/er oth/locked",
       .shell = Shell::kZsh,
       .env = {"COMPOSER=other.json"}},
      {.what = "COMPOSER set on the line",
       .files = {{"composer.json", kManifest},
                 {"alt.json", R"({"require": {"al/t": "1"}})"}},
       .line = "COMPOSER='alt.json' composer remove ",
       .want = "candidates: al/t"},
      {.what = "config.vendor-dir of the manifest",
       .files =
           {{"composer.json",
             R"({"require": {"a/a": "1"}, "config": {"vendor-dir": "lib/deps"}})"},
            {"vendor/composer/installed.json", kInstalled1},
            {"lib/deps/composer/installed.json", kInstalled2}},
       .line = "composer update ",
       .want = "candidates: a/a inst/one inst/two"},
      {.what = "COMPOSER_VENDOR_DIR over config.vendor-dir",
       .files =
           {{"composer.json",
             R"({"require": {"a/a": "1"}, "config": {"vendor-dir": "lib/deps"}})"},
            {"lib/deps/composer/installed.json", kInstalled2},
            {"elsewhere/composer/installed.json", kInstalled1}},
       .line = "composer update ",
       .want = "candidates: a/a old/one old/two",
       .shell = Shell::kZsh,
       .env = {"COMPOSER_VENDOR_DIR=elsewhere"}},
      {.what = "zsh also offers the vendor folders, as zsh's own does",
       .files = {{"composer.json", kUnnamedManifest}, {"vendor/fold/er/", ""}},
       .line = "composer update ",
       .want = "candidates: acme/rocket fold/er"},
      {.what = "fish does not",
       .files = {{"composer.json", kUnnamedManifest}, {"vendor/fold/er/", ""}},
       .line = "composer update ",
       .want = "candidates: acme/rocket",
       .shell = Shell::kFish},
      {.what = "require: Composer's cache less the requirements, a dev version "
               "once",
       .files = {{"composer.json", kUnnamedManifest},
                 {"cache/repo/x/provider-acme~rocket.json", "{}"},
                 {"cache/repo/x/provider-acme~rocket~dev.json", "{}"},
                 {"cache/repo/x/provider-zeta~y.json", "{}"},
                 {"cache/repo/x/provider-zeta~y~dev.json", "{}"},
                 {"cache/repo/x/provider-zeta~z~dev.json", "{}"}},
       .line = "composer require ",
       .want = "candidates: zeta/y zeta/z"},
      {.what = "require in a folder without a manifest: the cache alone",
       .files = {{"cache/repo/x/provider-acme~rocket.json", "{}"},
                 {"cache/repo/x/provider-acme~rocket~dev.json", "{}"},
                 {"cache/repo/x/provider-acme~jet.json", "{}"}},
       .line = "composer require ",
       .want = "candidates: acme/jet acme/rocket"},
      {.what =
           "require: one local name alone leaves the search to Composer's own",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer require psr/",
       .want = "not mine"},
      {.what = "require: two local names that fit are offered",
       .files = {{"composer.json", kManifest},
                 {"composer.lock", kLock},
                 {"cache/repo/x/provider-psr~container.json", "{}"}},
       .line = "composer require psr/",
       .want = "candidates: psr/container psr/log",
       .shell = Shell::kBash},
      {.what = "require: a requirement in other case is no new name",
       .files = {{"composer.json", R"({"require": {"Acme/Rocket": "1"}})"},
                 {"cache/repo/x/provider-acme~rocket.json", "{}"},
                 {"cache/repo/x/provider-acme~jet.json", "{}"},
                 {"cache/repo/x/provider-acme~jab.json", "{}"}},
       .line = "composer r acme/",
       .want = "candidates: acme/jab acme/jet"},
      {.what = "init --require: the cache",
       .files = {{"cache/repo/x/provider-acme~rocket.json", "{}"},
                 {"cache/repo/x/provider-acme~jet.json", "{}"}},
       .line = "composer init --require=acme/",
       .want = "candidates: acme/jet acme/rocket"},
      {.what = "bash: require with nothing fitting goes to Composer's own",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer require zz",
       .want = "not mine",
       .shell = Shell::kBash},
      {.what = "bash: update with nothing fitting offers nothing",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer update zz",
       .want = "candidates:",
       .shell = Shell::kBash},

      // The names index of the repositories (packagist.org's key, as these
      // manifests name no repository), in HOME's cache folder.
      {.what = "require with an index: its names with the lock's, less the "
               "requirements",
       .files = {{"composer.json", kManifest},
                 {"composer.lock", kLock},
                 {"home/.cache/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer require ",
       .want = "candidates: acme/jet monolog/handler psr/log psr/log-extra "
               "sebastian/diff zeta/a"},
      {.what = "bash: one name of the index that fits is final",
       .files = {{"composer.json", kManifest},
                 {"home/.cache/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer require zeta/",
       .want = "candidates: zeta/a",
       .shell = Shell::kBash},
      {.what = "bash: with an index, nothing fitting is final too",
       .files = {{"composer.json", kManifest},
                 {"home/.cache/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer require zz",
       .want = "candidates:",
       .shell = Shell::kBash},
      {.what = "the index is searched in lower case, for zsh's matchers",
       .files = {{"composer.json", kManifest},
                 {"home/.cache/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer require PSR/",
       .want = "candidates: psr/log-extra"},
      {.what = "init --require takes the index too, read with refreshes off",
       .files = {{"home/.cache/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer init --require=psr/",
       .want = "candidates: psr/log-extra",
       .env = {"TABRAKE_INDEX_MAX_AGE=off"}},
      {.what = "XDG_CACHE_HOME's folder before HOME's",
       .files = {{"composer.json", kManifest},
                 {"xdg/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer require zeta/",
       .want = "candidates: zeta/a",
       .env = {"XDG_CACHE_HOME={T}/xdg"}},
      {.what = "the index of other repositories is not this project's",
       .files = {{"composer.json", R"({"require": {},
          "repositories": [{"type": "composer", "url": "https://r.example"}]})"},
                 {"home/.cache/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer require zeta/",
       .want = "not mine",
       .shell = Shell::kBash},
      {.what = "update never reads the index",
       .files = {{"composer.json", kUnnamedManifest},
                 {"home/.cache/tabrake/8c311273123366df.names", kIndex}},
       .line = "composer update ",
       .want = "candidates: acme/rocket"},

      // Values Composer fixes, config's keys and values, exec's binaries.
      {.what = "an option's values as Composer suggests them",
       .files = {},
       .line = "composer show --format ",
       .want = "candidates: json text"},
      {.what = "by alias and shortcut",
       .files = {},
       .line = "composer info -f ",
       .want = "candidates: json text"},
      {.what = "help's and list's, which Symfony suggests",
       .files = {},
       .line = "composer help --format ",
       .want = "candidates: json md txt xml"},
      {.what = "help's and list's, which Symfony suggests",
       .files = {},
       .line = "composer list --format=",
       .want = "candidates: json md txt xml"},
      {.what = "bash: the values that fit, after --option=",
       .files = {},
       .line = "composer update --prefer-install=d",
       .want = "candidates: dist",
       .shell = Shell::kBash},
      {.what = "bash: a value in the shortcut's word",
       .files = {},
       .line = "composer archive -ftar.",
       .want = "candidates: -ftar.bz2 -ftar.gz",
       .shell = Shell::kBash},
      {.what = "fish: each value with the option before it, as fish "
               "matches a candidate against the whole word",
       .files = {},
       .line = "composer update --prefer-install=d",
       .want = "candidates: --prefer-install=auto --prefer-install=dist "
               "--prefer-install=source",
       .shell = Shell::kFish},
      {.what = "fish: and with the shortcut",
       .files = {},
       .line = "composer archive -ftar.",
       .want = "candidates: -ftar -ftar.bz2 -ftar.gz -fzip",
       .shell = Shell::kFish},
      {.what = "the stabilities, which init checks its --stability against",
       .files = {},
       .line = "composer init -s ",
       .want = "candidates: RC alpha beta dev stable"},
      {.what = "a free option value stays Composer's own",
       .files = {},
       .line = "composer search --type ",
       .want = "not mine"},
      {.what = "config: the defaults, the project's and the global keys",
       .files = {{"composer.json", kConfigManifest},
                 {"composer-home/config.json", kGlobalConfig}},
       .line = "composer config pla",
       .want = "candidates: platform platform-check platform.php",
       .shell = Shell::kBash},
      {.what =
           "config: the global settings, repositories and package properties",
       .files = {{"composer.json", kConfigManifest},
                 {"composer-home/config.json", kGlobalConfig}},
       .line = "composer config a",
       .want = "candidates: allow-plugins allow-plugins.g/p "
               "apcu-autoloader archive-dir archive-format autoloader-suffix",
       .shell = Shell::kBash},
      {.what = "config --unset: what the project's files set",
       .files = {{"composer.json", kConfigManifest},
                 {"auth.json", R"({"github-oauth": {"github.com": "t"}})"},
                 {"composer-home/config.json", kGlobalConfig}},
       .line = "composer config --unset ",
       .want = "candidates: extra extra.a github-oauth github-oauth.github.com "
               "platform platform.php repositories repositories.mine"},
      {.what = "config --global --unset: what the global files set",
       .files = {{"composer.json", kConfigManifest},
                 {"composer-home/config.json", kGlobalConfig}},
       .line = "composer config --global --unset ",
       .want = "candidates: allow-plugins allow-plugins.g/p"},
      {.what = "config --auth: none, as Composer's own",
       .files = {{"composer.json", kConfigManifest}},
       .line = "composer config --auth ",
       .want = "candidates:"},
      {.what = "config --file: a file only Composer's own reads",
       .files = {{"composer.json", kConfigManifest}},
       .line = "composer config --file other.json ",
       .want = "not mine"},
      {.what = "config KEY: the values Composer checks it against",
       .files = {},
       .line = "composer config minimum-stability ",
       .want = "candidates: RC alpha beta dev stable"},
      {.what = "config allow-plugins.NAME: true or false",
       .files = {},
       .line = "composer config allow-plugins.acme/plugin ",
       .want = "candidates: false true"},
      {.what = "config KEY with a free value: nothing, as Composer's own",
       .files = {},
       .line = "composer config vendor-dir ",
       .want = "candidates:"},
      {.what = "exec: config.bin-dir's entries and the manifest's own bin",
       .files = {{"composer.json",
                  R"({"bin": ["bin/tool"], "config": {"bin-dir": "tools"}})"},
                 {"tools/phpunit", "x"},
                 {"tools/phpunit.bat", "x"},
                 {"tools/.hidden", "x"},
                 {"tools/bad name", "x"},
                 {"vendor/bin/other", "x"}},
       .line = "composer exec ",
       .want = "candidates: phpunit tool"},
      {.what = "exec: vendor/bin by default, under config.vendor-dir",
       .files = {{"composer.json", R"({"config": {"vendor-dir": "deps"}})"},
                 {"deps/bin/b", "x"},
                 {"deps/bin/a", "x"},
                 {"vendor/bin/c", "x"}},
       .line = "composer exec ",
       .want = "candidates: a b"},
      {.what = "exec without a manifest: its error, as Composer's own fails",
       .files = {{"vendor/bin/a", "x"}},
       .line = "composer exec ",
       .want = "Error: No such file or directory (os error 2)"},

      // In which project.
      {.what = "global: Composer's home project",
       .files = {{"composer.json", kManifest},
                 {"composer-home/composer.json",
                  R"({"require": {"glo/bal": "1"}})"}},
       .line = "composer global update ",
       .want = "candidates: glo/bal"},
      {.what = "global through XDG when COMPOSER_HOME is unset",
       .files = {{"home/.config/composer/composer.json",
                  R"({"require": {"x/dg": "1"}})"}},
       .line = "composer global remove ",
       .want = "candidates: x/dg",
       .shell = Shell::kZsh,
       .env = {"COMPOSER_HOME=", "XDG_CONFIG_HOME={T}/home/.config"}},
      {.what = "-d DIR",
       .files = {{"composer.json", kManifest},
                 {"sub/composer.json", R"({"require": {"s/ub": "1"}})"}},
       .line = "composer -d sub update ",
       .want = "candidates: s/ub"},
      {.what = "--working-dir=DIR, after the command",
       .files = {{"composer.json", kManifest},
                 {"sub/composer.json", R"({"require": {"s/ub": "1"}})"},
                 {"sub/composer.lock",
                  R"({"packages": [{"name": "s/lock"}]})"}},
       .line = "composer update --working-dir=sub ",
       .want = "candidates: s/lock s/ub"},
      // A parent's manifest is taken only below the home ({T}/home).
      {.what =
           "a subfolder: the nearest parent's manifest, as Composer takes it",
       .files = {{"home/p/composer.json", R"({"require": {"out/er": "1"}})"},
                 {"home/p/a/composer.json", kManifest},
                 {"home/p/a/composer.lock", kLock}},
       .line = "composer update ",
       .want = kUpdateNames,
       .shell = Shell::kZsh,
       .insert_all = false,
       .cwd = "home/p/a/b/c"},
      {.what = "a subfolder: the parent's scripts are commands",
       .files = {{"home/p/composer.json", kManifest}},
       .line = "composer t",
       .want = "candidates: test test:unit",
       .shell = Shell::kBash,
       .insert_all = false,
       .cwd = "home/p/src"},
      {.what = "a subfolder: COMPOSER names the manifest looked for",
       .files = {{"home/p/composer.json", R"({"require": {"js/on": "1"}})"},
                 {"home/p/other.json", R"({"require": {"oth/er": "1"}})"}},
       .line = "composer remove ",
       .want = "candidates: oth/er",
       .shell = Shell::kZsh,
       .env = {"COMPOSER=other.json"},
       .insert_all = false,
       .cwd = "home/p/src"},
      {.what = "a subfolder with -n: no parent's manifest",
       .files = {{"home/p/composer.json", kManifest}},
       .line = "composer -n update ",
       .want = "Error: No such file or directory (os error 2)",
       .shell = Shell::kZsh,
       .insert_all = false,
       .cwd = "home/p/src"},
      {.what = "a subfolder with COMPOSER_NO_INTERACTION: no parent's manifest",
       .files = {{"home/p/composer.json", kManifest}},
       .line = "composer update ",
       .want = "Error: No such file or directory (os error 2)",
       .shell = Shell::kZsh,
       .env = {"COMPOSER_NO_INTERACTION=1"},
       .insert_all = false,
       .cwd = "home/p/src"},
      {.what = "a subfolder: outdated never looks up",
       .files = {{"home/p/composer.json", kManifest}},
       .line = "composer outdated ",
       .want = "Error: No such file or directory (os error 2)",
       .shell = Shell::kZsh,
       .insert_all = false,
       .cwd = "home/p/src"},
      {.what = "a subfolder: Composer's config.json refuses parents",
       .files = {{"home/p/composer.json", kManifest},
                 {"composer-home/config.json",
                  R"({"config": {"use-parent-dir": false}})"}},
       .line = "composer update ",
       .want = "Error: No such file or directory (os error 2)",
       .shell = Shell::kZsh,
       .insert_all = false,
       .cwd = "home/p/src"},
      // Outside the home, a subfolder is a folder without a manifest: what
      // holds the folders above it is not the user's to say.
      {.what = "a subfolder outside the home: no parent's manifest",
       .files = {{"composer.json", kManifest}, {"home/", ""}},
       .line = "composer update ",
       .want = "Error: No such file or directory (os error 2)",
       .shell = Shell::kZsh,
       .insert_all = false,
       .cwd = "src"},
      {.what =
           "a subfolder outside the home: the parent's scripts are no commands",
       .files = {{"composer.json", kManifest}, {"home/", ""}},
       .line = "composer t",
       .want = "not mine",
       .shell = Shell::kBash,
       .insert_all = false,
       .cwd = "src"},
      {.what = "a subfolder without HOME: no parent's manifest",
       .files = {{"home/p/composer.json", kManifest}},
       .line = "composer update ",
       .want = "Error: No such file or directory (os error 2)",
       .shell = Shell::kZsh,
       .env = {"HOME="},
       .insert_all = false,
       .cwd = "home/p/src"},
      {.what = "a subfolder: the search stops at the home",
       .files = {{"composer.json", kManifest}},
       .line = "composer update ",
       .want = "Error: No such file or directory (os error 2)",
       .shell = Shell::kZsh,
       .env = {"HOME={T}"},
       .insert_all = false,
       .cwd = "src"},
      {.what = "-d ~/DIR takes HOME",
       .files = {{"home/p/composer.json", R"({"require": {"h/ome": "1"}})"}},
       .line = "composer -d ~/p remove ",
       .want = "candidates: h/ome"},

      // The line.
      {.what = "an abbreviated command",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer upd ",
       .want = kUpdateNames},
      {.what = "a redirection is no argument",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer show 2>/dev/null ",
       .want = kUpdateNames},
      {.what = "names given before and after the cursor are left out",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer update psr/log  sebastian/diff",
       .want = "candidates: acme/rocket monolog/monolog phpunit/phpunit",
       .shell = Shell::kZsh,
       .point = "24"},
      {.what = "--with leaves out the other --with values, not the arguments",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer update psr/log --with=acme/rocket --with=",
       .want = "candidates: monolog/monolog phpunit/phpunit psr/log "
               "sebastian/diff"},
      {.what = "show takes one package: the second word is not mine",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer show psr/log ",
       .want = "not mine"},
      {.what = "an argument Composer's own knows better",
       .files = {{"composer.json", kManifest}},
       .line = "composer config repositories.x vcs ",
       .want = "not mine"},
      {.what = "not Composer",
       .files = {{"composer.json", kManifest}},
       .line = "git update ",
       .want = "not mine"},
      {.what = "the value of -d",
       .files = {{"composer.json", kManifest}},
       .line = "composer -d ",
       .want = "directories"},
      {.what = "COMP_POINT not a count",
       .files = {{"composer.json", kManifest}},
       .line = "composer update ",
       .want = "Error: Could not get arguments",
       .shell = Shell::kZsh,
       .point = "16x"},

      // Platform names, the root package.
      {.what = "why: installed, the root and platform names",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer why ",
       .want = "candidates: acme/rocket ext-json me/app monolog/monolog php "
               "phpunit/phpunit psr/log sebastian/diff"},
      {.what = "why-not: platform names too",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer why-not ",
       .want = "candidates: acme/rocket ext-json monolog/monolog php "
               "phpunit/phpunit "
               "psr/log sebastian/diff"},
      {.what = "require: the lock's names that composer.json does not require",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer require ",
       .want = "candidates: psr/log sebastian/diff"},
      {.what = "suggests: the root package, no platform names",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer suggests ",
       .want = "candidates: acme/rocket me/app monolog/monolog phpunit/phpunit "
               "psr/log sebastian/diff"},
      {.what = "browse: an unnamed root is __root__",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer browse ",
       .want = "candidates: __root__ acme/rocket"},
      {.what = "outdated: no root package",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer outdated ",
       .want = "candidates: acme/rocket"},

      // Scripts.
      {.what = "run-script: every script, events included",
       .files = {{"composer.json", kManifest}},
       .line = "composer run-script ",
       .want = "candidates: lint post-install-cmd test test:unit",
       .shell = Shell::kBash},
      {.what = "the command word: scripts that are commands",
       .files = {{"composer.json", kManifest}},
       .line = "composer t",
       .want = "candidates: test test:unit",
       .shell = Shell::kBash},
      {.what =
           "the command word: commands, aliases and scripts, as Composer's own",
       .files = {{"composer.json",
                  R"({"scripts": {"dev": "x", "setup": "y"}})"}},
       .line = "composer de",
       .want = "candidates: depends dev",
       .shell = Shell::kBash},
      {.what = "the command word: aliases with their commands",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer u",
       .want = "candidates: u update upgrade",
       .shell = Shell::kBash},
      {.what = "help: the commands and scripts without aliases",
       .files = {{"composer.json", kManifest}},
       .line = "composer help u",
       .want = "candidates: update",
       .shell = Shell::kBash},
      {.what = "the command word: an event is no command",
       .files = {{"composer.json", kManifest}},
       .line = "composer post-",
       .want = "not mine",
       .shell = Shell::kBash},
      {.what = "a script command abbreviated takes no package names",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer lint ",
       .want = "not mine"},

      // Broken files.
      {.what =
           "a broken lock contributes nothing; the manifest's names still come",
       .files = {{"composer.json", kManifest},
                 {"composer.lock", R"({"packages": [{"name": "psr/log"},)"}},
       .line = "composer update ",
       .want = "candidates: acme/rocket monolog/monolog phpunit/phpunit"},
      {.what = "a broken lock falls back to installed.json",
       .files = {{"composer.json", kUnnamedManifest},
                 {"composer.lock", "<<<<<<< HEAD\n"},
                 {"vendor/composer/installed.json", kInstalled2}},
       .line = "composer update ",
       .want = "candidates: acme/rocket inst/one inst/two"},
      {.what = "a broken manifest is an error",
       .files = {{"composer.json", R"({"require": {"a/b": })"}},
       .line = "composer update ",
       .want = "Error: expected value at line 1 column 21"},
      {.what = "no manifest is an error",
       .files = {},
       .line = "composer update ",
       .want = "Error: No such file or directory (os error 2)"},
      {.what = "a broken manifest: still the commands",
       .files = {{"composer.json", "{"}},
       .line = "composer dump",
       .want = "candidates: dump-autoload dumpautoload",
       .shell = Shell::kBash},

      // Names Composer would not accept, or holds in lower case.
      {.what = "hostile names are dropped; upper case is lowered",
       .files =
           {{"composer.json",
             R"({"require": {"a/b;touch x": "1", "a/b\nc/d": "1", "a/b c": "1",
             "a/b\u0000": "1", "-a/b": "1", "a/b/c": "1", "Acme/Loud": "1",
             "PHP": "1", "ext-foo bar": "1", "ok/ok": "1"}})"},
            {"composer.lock",
             R"j({"packages": [{"name": "x/y$(id)"}, {"name": "x/y\u0000z"},
             {"name": "x/y\tz"}, {"name": "Lock/Ed"}]})j"}},
       .line = "composer remove ",
       .want = "candidates: acme/loud ok/ok php"},
      {.what = "hostile installed names are dropped",
       .files =
           {{"composer.json", R"({"require": {}})"},
            {"composer.lock",
             R"j({"packages": [{"name": "x/y$(id)"}, {"name": "x/y\u0000z"},
             {"name": "x/y\tz"}, {"name": "Lock/Ed"}, {"name": "`a`/b"}]})j"}},
       .line = "composer update ",
       .want = "candidates: lock/ed"},

      // Files that a reader would not finish fail every word, the command
      // word and options too, so that none is handed over; a lock that is
      // text but not JSON only contributes nothing.
      {.what = "a lock holding a NUL byte: no command word",
       .files = {{"composer.json", kManifest},
                 {"composer.lock",
                  "{\"packages\": [{\"name\": \"a/\0b\"}]}"sv}},
       .line = "composer lin",
       .want = "Error: stream contained a NUL byte",
       .shell = Shell::kBash},
      {.what = "an installed.json that is not UTF-8: no option",
       .files = {{"composer.json", kManifest},
                 {"vendor/composer/installed.json",
                  "{\"packages\": [{\"name\": \"caf\xe9/x\"}]}"}},
       .line = "composer update --no-d",
       .want = "Error: stream did not contain valid UTF-8",
       .shell = Shell::kBash},
      {.what = "a manifest that is a folder: not even after a redirection",
       .files = {{"composer.json/", ""}},
       .line = "composer show 2>/dev/n",
       .want = "Error: Could not find composer file",
       .shell = Shell::kBash},
      {.what =
           "-d names a readable project; the working directory's lock is not",
       .files = {{"composer.json", kManifest},
                 {"composer.lock", "{\"packages\": [{\"name\": \"a/\0b\"}]}"sv},
                 {"app/composer.json", kManifest}},
       .line = "composer run-script -d app zz",
       .want = "Error: stream contained a NUL byte",
       .shell = Shell::kBash},
      {.what = "a lock with a merge conflict: the command word still",
       .files = {{"composer.json", kManifest},
                 {"composer.lock",
                  "<<<<<<< HEAD\n{\"packages\": []}\n=======\n"}},
       .line = "composer lin",
       .want = "candidates: lint",
       .shell = Shell::kBash},

      // bash: what readline puts in place of the text it completes.
      {.what = "bash: after a word break, only the rest",
       .files = {{"composer.json", kManifest}},
       .line = "composer run-script test:u",
       .want = "candidates: unit",
       .shell = Shell::kBash},
      {.what = "bash: after an opening ', the whole name",
       .files = {{"composer.json", kManifest}},
       .line = "composer run-script 'test:u",
       .want = "candidates: test:unit",
       .shell = Shell::kBash},
      {.what = "bash: after an opening \", the whole name",
       .files = {{"composer.json", kManifest}},
       .line = "composer run-script \"test:",
       .want = "candidates: test:unit",
       .shell = Shell::kBash},
      {.what = "bash: a quoted option word keeps its option",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer update \"--with=ps",
       .want = "candidates: --with=psr/log",
       .shell = Shell::kBash},
      {.what = "bash: names filtered by the typed prefix, quotes removed",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer update 'p's",
       .want = "candidates: psr/log",
       .shell = Shell::kBash},
      {.what = "bash: Esc-* inserts every name",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer update 'p",
       .want = "candidates: phpunit/phpunit psr/log",
       .shell = Shell::kBash,
       .insert_all = true},
  };
  // n numbers the rows, so each gets its own folder (case0, case1, ...), even where rows share the
  // same files.
  int n = 0;
  for (const Case& c : kCases) {
    // The trace names both the row and its line, since many rows share a line and differ only in
    // files or environment.
    SCOPED_TRACE(testing::Message() << c.what << ": " << c.line);
    const std::string dir = dir_.path() + "/case" + std::to_string(n++);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(run_case(c, dir), c.want);
  }
}

// A parent folder's manifest is taken only when it is the user's own: a
// folder or manifest that another user owns or may write decides nothing,
// and the search then ends as if no folder held one.
TEST_F(EngineTest, ParentManifestOnlyTheUsersOwn) {
  // Every row asks remove, whose candidates are the manifest's requirements. kTaken means home/p's
  // manifest was used; kNone is the error of a folder without one.
  constexpr std::string_view kTaken = "candidates: p/arent";
  constexpr std::string_view kNone =
      "Error: No such file or directory (os error 2)";
  // ASSERT inside a lambda returns only from the lambda. Callers therefore run change() under
  // ASSERT_NO_FATAL_FAILURE, so a failed chmod or chown stops the test instead of running on with
  // the wrong modes.
  const auto mode = [](const std::string& path, mode_t bits) {
    ASSERT_EQ(chmod(path.c_str(), bits), 0) << path;
  };
  // chown with static_cast<uid_t>(-1) as the uid leaves the owner as it is and changes only the
  // group.
  const auto owner = [](const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
  };
  // Used as another user's uid and group id. chown to it needs root, hence needs_root on the rows
  // that give files to it.
  constexpr uid_t kOther = 65534;
  struct Row {
    const char* what;
    // Changes the project {T}/home/p, whose subfolder src is the working
    // directory.
    std::function<void(const std::string& p)> change;
    std::string_view want;
    // Rows that chown to kOther; without root they are listed and skipped, never failed.
    bool needs_root = false;
    // The run starts in src, so the manifest can only come from the parent home/p, which lies
    // below HOME={T}/home where a parent's manifest is considered at all.
    std::string_view cwd = "home/p/src";
  };
  const Row kRows[] = {
      {"the user's own folder and manifest", [](const std::string&) {}, kTaken},
      {"a folder its group may write, the group the user's own",
       [&](const std::string& p) {
         // The owner stays, the group becomes the runner's effective group, and that group may
         // write: the folder is still the user's own, so kTaken.
         owner(p, static_cast<uid_t>(-1), getegid());
         mode(p, 0775);
       },
       kTaken},
      {"a folder all may write, as /tmp",
       [&](const std::string& p) { mode(p, 01777); }, kNone},
      {"a folder another group may write",
       [&](const std::string& p) {
         // Only the group changes, to kOther, which may then write the folder, so the parent's
         // manifest is refused.
         owner(p, static_cast<uid_t>(-1), kOther);
         mode(p, 0775);
       },
       kNone, true},
      {"a folder another user owns",
       [&](const std::string& p) { owner(p, kOther, kOther); }, kNone, true},
      {"a manifest another user owns",
       [&](const std::string& p) {
         // The folder stays the user's; only the manifest itself changes owner.
         owner(p + "/composer.json", kOther, kOther);
       },
       kNone, true},
      {"a manifest all may write",
       [&](const std::string& p) { mode(p + "/composer.json", 0666); }, kNone},
      {"a manifest linked to a file all may write",
       [&](const std::string& p) {
         // shared.json sits in home/, beside the project, and is writable by all. composer.json is
         // then replaced by a symlink to it, and kNone shows that the target's mode counts, not
         // the link's.
         write_file(p + "/../shared.json", R"({"require": {"s/hared": "1"}})");
         mode(p + "/../shared.json", 0666);
         ASSERT_EQ(unlink((p + "/composer.json").c_str()), 0);
         ASSERT_EQ(symlink("../shared.json", (p + "/composer.json").c_str()),
                   0);
       },
       kNone},
      {"the nearest not the user's: no farther one either",
       [&](const std::string& p) {
         // A nearer project q inside p, with its own manifest, in a folder all may write and
         // without the sticky bit. The run starts in q/src, and kNone shows that p's manifest is
         // not taken in q's place.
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
    // Root-only rows are collected in not_run and skipped, so an unprivileged run still checks all
    // the others.
    if (row.needs_root && !test_util::running_as_root()) {
      not_run += std::string(not_run.empty() ? "" : "; ") + row.what;
      continue;
    }
    // Folders owner0, owner1, ... are numbered only among the rows that ran.
    const std::string dir = dir_.path() + "/owner" + std::to_string(n++);
    const std::string project = dir + "/home/p";
    // Every row starts from the same project: home/p/composer.json requiring p/arent, and an empty
    // home/p/src.
    make_dirs(project + "/src");
    write_file(project + "/composer.json", R"({"require": {"p/arent": "1"}})");
    ASSERT_NO_FATAL_FAILURE(row.change(project));
    // files stays empty because the project is already on disk and changed by row.change; run_case
    // then adds only the default environment.
    const Case c{.what = row.what,
                 .files = {},
                 .line = "composer remove ",
                 .want = row.want,
                 .cwd = row.cwd};
    EXPECT_EQ(run_case(c, dir), row.want);
  }
  // The skip comes after every runnable row has been checked, and it names the rows left out.
  if (!not_run.empty()) {
    GTEST_SKIP() << "giving a file to another user needs root; not run: "
                 << not_run;
  }
}

// zsh and fish show a description beside a command or option: Composer's
// own, from the command table, after a tab, for commands, aliases, script
// commands and options; none for package names.
TEST_F(EngineTest, Descriptions) {
  // One project for every ask: a requirement a/b with no lock, and a script abo whose name begins
  // like the about command.
  test_util::write_file(
      dir_.path() + "/composer.json",
      R"({"require": {"a/b": "1"}, "scripts": {"abo": "x"}})");
  struct Ask {
    const char* line;
    const char* wanted;
  };
  // Each wanted text is a whole line: name, tab, description. abo has no scripts-descriptions, so
  // it gets Composer's generic script text. a/b stays bare because no lock describes it.
  for (const Ask& ask : {
           Ask{"composer ab",
               "about\tShows a short information about Composer"},
           Ask{"composer ab",
               "abo\tRuns the abo script as defined in composer.json"},
           Ask{"composer u",
               "upgrade\tUpdates your dependencies to the latest "
               "version according to composer.json, and updates "
               "the composer.lock file"},
           Ask{"composer update --no-de",
               "--no-dev\tDisables installation of require-dev packages."},
           Ask{"composer update -", "-n\tDo not ask any interactive question"},
           Ask{"composer remove ", "a/b"},
       }) {
    // Only zsh and fish get descriptions, and both must hold each wanted line.
    for (const Shell shell : {Shell::kZsh, Shell::kFish}) {
      SCOPED_TRACE(testing::Message()
                   << ask.line << " in shell " << static_cast<int>(shell));
      // strlen serves as COMP_POINT here because every line is ASCII, one byte per character.
      const std::string point = std::to_string(std::strlen(ask.line));
      EngineRequest request;
      request.shell = shell;
      request.line = ask.line;
      request.point = point.c_str();
      request.working_dir = dir_.path();
      const Result<EngineAnswer> answer = run_engine(request);
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      // Membership, not equality: the answer also holds other commands or options that fit.
      EXPECT_NE(std::find(answer->lines.begin(), answer->lines.end(),
                          std::string(ask.wanted)),
                answer->lines.end());
    }
  }
}

// A manifest of 25,000 names: a Tab offers at most 5,000, those that
// begin with the word first.
TEST_F(EngineTest, LargeSetsAreBounded) {
  // Builds {"require": {"v/n00000": "1", ...}}, with a comma before every name but the first.
  std::string manifest = R"({"require": {)";
  for (int i = 0; i < 25000; ++i) {
    char name[16];
    // %05d pads to five digits, so byte order equals numeric order: v/n04999 sorts before
    // v/n05000. Each name is eight characters, well inside the buffer.
    std::snprintf(name, sizeof name, "v/n%05d", i);
    manifest += std::string(i == 0 ? "" : ",") + "\"" + name + "\": \"1\"";
  }
  manifest += "}}";
  test_util::write_file(dir_.path() + "/composer.json", manifest);
  for (const Shell shell : {Shell::kBash, Shell::kZsh}) {
    struct Ask {
      const char* line;
      std::size_t count;
      const char* first;
      const char* last;
    };
    // The empty word fits all 25,000 names, which are cut to the first 5,000 in byte order,
    // v/n00000 to v/n04999. "v/n21" fits exactly v/n21000 to v/n21999, 1,000 names below the
    // bound, so all of them are kept.
    for (const Ask& ask :
         {Ask{"composer update ", 5000, "v/n00000", "v/n04999"},
          Ask{"composer update v/n21", 1000, "v/n21000", "v/n21999"}}) {
      SCOPED_TRACE(ask.line);
      const std::string point = std::to_string(std::strlen(ask.line));
      EngineRequest request;
      request.shell = shell;
      request.line = ask.line;
      request.point = point.c_str();
      request.working_dir = dir_.path();
      const Result<EngineAnswer> answer = run_engine(request);
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      // ASSERT, so front() and back() are never read from a list of the wrong size.
      ASSERT_EQ(answer->lines.size(), ask.count);
      EXPECT_EQ(answer->lines.front(), ask.first);
      EXPECT_EQ(answer->lines.back(), ask.last);
    }
  }
}

// Package lines carry the lock's version and description, scripts their
// scripts-descriptions, in zsh and fish only; whatever a crafted lock or
// manifest holds, a line shows one tab, no control character, no invalid
// UTF-8, and at most 80 characters after the tab.
TEST_F(EngineTest, PackageAndScriptDescriptions) {
  // 300 characters, far beyond the 80 kept after the tab, so both long descriptions get cut.
  const std::string long_text(300, 'x');
  // b/escaped gives its name last and its fields in another order. c/version-only's description is
  // a number, not a string. f/old names itself through "package" rather than "name". D/Upper comes
  // back lowered as d/upper.
  const std::string lock = R"({"packages": [
      {"name": "a/plain", "version": "v1.2.3", "description": "Plain text"},
      {"description": "Escaped \u00e9\t\"tab\"\n\u001b[31mred\u0007 \u202eZ",
       "version": "2.0\u001b]0;x", "name": "b/escaped"},
      {"name": "c/version-only", "version": "3.0", "description": 5},
      {"name": "D/Upper", "description": ")" +
                           long_text + R"("},
      {"name": "e/bare"}],
    "packages-dev": [{"package": "f/old", "version": "dev-main"}]})";
  // g/new is required but absent from the lock, so its line is bare. fmt's description key appears
  // twice, and the later, long value is the one shown. lint's is a number, so lint gets Composer's
  // generic text.
  const std::string manifest = R"({"require": {"a/plain": "^1", "g/new": "1"},
    "scripts": {"test": "x", "lint": "y", "post-update-cmd": "z", "fmt": "w"},
    "scripts-descriptions": {"test": "Runs\tthe\u001b[2J tests\n", "lint": 1,
      "fmt": "first", "fmt": "Formats)" +
                               long_text + R"("}})";
  const std::string ellipsis = "\xE2\x80\xA6";
  // 79 characters plus the ellipsis make the 80 characters that follow the tab.
  const std::string cut = std::string(79, 'x') + ellipsis;
  struct Ask {
    std::string_view line;
    std::string want;
    Shell shell = Shell::kFish;
  };
  const Ask kAsks[] = {
      {"composer update ",
       "candidates: a/plain\\x09v1.2.3\\x20Plain\\x20text "
       "b/escaped\\x092.0\\x20]0;x\\x20Escaped\\x20\xC3\xA9\\x20\"tab\"\\x20"
       "[31mred\\x20Z c/version-only\\x093.0 d/upper\\x09" +
           cut + " e/bare f/old\\x09dev-main g/new"},
      {"composer update ",
       "candidates: a/plain b/escaped c/version-only d/upper e/bare f/old "
       "g/new",
       Shell::kBash},
      // The root's requirements take the lock's texts too.
      {"composer remove a",
       "candidates: a/plain\\x09v1.2.3\\x20Plain\\x20text "
       "g/new"},
      {"composer run-script ",
       "candidates: fmt\\x09Formats" + cut.substr(7) +
           " lint\\x09Runs\\x20the\\x20lint\\x20script\\x20as\\x20defined"
           "\\x20in\\x20composer.json post-update-cmd\\x09Runs\\x20the\\x20"
           "post-update-cmd\\x20script\\x20as\\x20defined\\x20in\\x20"
           "composer.json test\\x09Runs\\x20the\\x20[2J\\x20tests",
       Shell::kZsh},
      {"composer l",
       "candidates: licenses\\x09Shows\\x20information\\x20"
       "about\\x20licenses\\x20of\\x20dependencies "
       "lint\\x09Runs\\x20the\\x20lint\\x20script\\x20as\\x20"
       "defined\\x20in\\x20composer.json list\\x09List\\x20"
       "commands"},
  };
  for (const Ask& ask : kAsks) {
    SCOPED_TRACE(testing::Message()
                 << ask.line << " in shell " << static_cast<int>(ask.shell));
    // Every ask lays out the same two files in the same folder p before its run.
    Case c{.what = "",
           .files = {{"composer.json", manifest}, {"composer.lock", lock}},
           .line = ask.line,
           .want = ask.want,
           .shell = ask.shell};
    std::string got = run_case(c, dir_.path() + "/p");
    // Commands beginning with other letters fit too and are answered. Keep only the words starting
    // with 'l'; splitting on spaces is exact because shown() writes a space inside a candidate as
    // \x20.
    if (ask.line == "composer l") {
      // Only the words that begin with "l" matter here.
      std::string kept = "candidates:";
      std::size_t at = got.find(' ');
      while (at != std::string::npos) {
        const std::size_t next = got.find(' ', at + 1);
        const std::string word = got.substr(at + 1, next - at - 1);
        if (word.starts_with('l')) kept += ' ' + word;
        at = next;
      }
      got = kept;
    }
    EXPECT_EQ(got, ask.want);
    // Escapes are ASCII, so this checks that the raw bytes the engine passed through, such as é
    // and the ellipsis, form valid UTF-8.
    EXPECT_TRUE(is_valid_utf8(got));
  }
}

// A line where PHP runs composer.phar is Composer's, in every shell; any
// other line of PHP's is not.
TEST_F(EngineTest, PhpRunningComposerPhar) {
  // The same project as Answers, so the first row can expect kUpdateNames.
  const std::vector<File> files = {{"composer.json", kManifest},
                                   {"composer.lock", kLock}};
  // The "-d memory_limit=-1" belongs to php, not to Composer's -d, and the phar is named by a
  // path. "php compo" is still the script's name, and artisan is not composer.phar, so both are
  // not mine.
  const Case kCases[] = {
      {.what = "php composer.phar",
       .files = files,
       .line = "php composer.phar update ",
       .want = kUpdateNames},
      {.what = "php with options, a path, bash's quoting",
       .files = files,
       .line = "php -d memory_limit=-1 ./composer.phar update seb",
       .want = "candidates: sebastian/diff",
       .shell = Shell::kBash},
      {.what = "a command word",
       .files = files,
       .line = "php composer.phar upd",
       .want = "candidates: update",
       .shell = Shell::kBash},
      {.what = "the script word is PHP's",
       .files = files,
       .line = "php compo",
       .want = "not mine"},
      {.what = "another script",
       .files = files,
       .line = "php artisan update ",
       .want = "not mine"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // All rows share the folder php and rewrite the same files each time.
    EXPECT_EQ(run_case(c, dir_.path() + "/php"), c.want);
  }
}

// zsh's first line: the kind's tag and label, whole or zsh's own, the text
// of the word before a name, and the files and folders the answer read,
// each with the stamp zsh's zstat shows (checked here against stat, and
// written "S" in `want`), or "-" where there is none. Not kept where a
// file changed just now, where the manifest is absent, or where a path
// holds a byte a tab-separated line cannot carry.
TEST_F(EngineTest, ZshHeader) {
  // Like Case, but checked field by field against answer->header. withheld is compared whole, and
  // fresh leaves the request's time at the clock.
  struct HeaderCase {
    std::string_view what;
    std::vector<File> files;
    std::string_view line;
    std::string_view want;
    std::vector<std::string> withheld = {};
    bool fresh = false;  // the files changed just now
  };
  constexpr std::string_view kVendorDir =
      R"({"require": {"a/one": "1"}, "config": {"vendor-dir": "lib"}})";
  // One lower-case and one mixed-case requirement under laravel/. The zsh row expects both lowered
  // and sorted in withheld, and it also creates the folder vendor/laravel/scout.
  constexpr std::string_view kScout =
      R"({"require": {"laravel/scout": "1", "Laravel/Horizon": "1"}})";
  // A path shows "-" wherever nothing exists there, as composer.lock does when only installed.json
  // is written. In the cache row the header lists repo/, the repository folder r found inside it,
  // and files/, which is absent.
  const std::vector<HeaderCase> cases = {
      {.what = "packages from the manifest and the lock",
       .files = {{"composer.json", kManifest}, {"composer.lock", kLock}},
       .line = "composer update ",
       .want = "packages\tpackage\twhole\t\tkeep\t{T}/composer.json\tS\t"
               "{T}/composer.lock\tS\t{T}/vendor/composer/installed.json\t-\t"
               "{T}/vendor\t-"},
      {.what = "config.vendor-dir's installed.json and folder",
       .files = {{"composer.json", kVendorDir},
                 {"lib/composer/installed.json", kInstalled2}},
       .line = "composer update ",
       .want = "packages\tpackage\twhole\t\tkeep\t{T}/composer.json\tS\t"
               "{T}/composer.lock\t-\t{T}/lib/composer/installed.json\tS\t"
               "{T}/lib\tS"},
      {.what = "Composer's cache: repo/, each repository's folder, files/",
       .files = {{"composer.json", kUnnamedManifest},
                 {"cache/repo/r/provider-new~one.json", "{}"},
                 {"cache/repo/r/provider-new~two.json", "{}"}},
       .line = "composer require new/",
       .want = "packages\tpackage\twhole\t\tkeep\t{T}/composer.json\tS\t"
               "{T}/composer.lock\t-\t{T}/vendor/composer/installed.json\t-\t"
               "{T}/vendor\t-\t{T}/cache/repo\tS\t{T}/cache/repo/r\tS\t"
               "{T}/cache/files\t-\t{T}/composer-home/config.json\t-\t"
               "{T}/home/.cache/tabrake/8c311273123366df.names\t-"},
      {.what = "zsh's own answers a new requirement, less the manifest's",
       .files = {{"composer.json", kScout}, {"vendor/laravel/scout/", ""}},
       .line = "composer require laravel/sc",
       .want = "packages\tpackage\town\t\tkeep\t{T}/composer.json\tS\t"
               "{T}/composer.lock\t-\t{T}/vendor/composer/installed.json\t-\t"
               "{T}/vendor\tS\t{T}/cache/repo\t-\t{T}/cache/files\t-\t"
               "{T}/composer-home/config.json\t-\t"
               "{T}/home/.cache/tabrake/8c311273123366df.names\t-",
       .withheld = {"laravel/horizon", "laravel/scout"}},
      {.what = "an option's value in the same word",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer show --format=j",
       .want = "option-values\toption value\twhole\t--format=\tkeep\t"
               "{T}/composer.json\tS\t{T}/composer.lock\t-\t"
               "{T}/vendor/composer/installed.json\t-"},
      {.what = "config's keys: the global config and both auth.json",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer config minimum-s",
       .want =
           "setting-keys\tsetting key\twhole\t\tkeep\t{T}/composer.json\tS\t"
           "{T}/composer.lock\t-\t{T}/vendor/composer/installed.json\t-\t"
           "{T}/composer-home/config.json\t-\t"
           "{T}/composer-home/auth.json\t-\t{T}/auth.json\t-"},
      {.what = "exec's binaries: the bin folder",
       .files = {{"composer.json", kUnnamedManifest},
                 {"vendor/bin/phpunit", "x"}},
       .line = "composer exec ",
       .want = "binaries\tbinary\twhole\t\tkeep\t{T}/composer.json\tS\t"
               "{T}/composer.lock\t-\t{T}/vendor/composer/installed.json\t-\t"
               "{T}/vendor/bin\tS"},
      {.what = "no manifest: Composer would look elsewhere",
       .files = {},
       .line = "composer update --no-d",
       .want = "options\toption\twhole\t\tonce"},
      {.what = "a file changed just now",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer ab",
       .want = "commands\tcommand\twhole\t\tonce",
       .fresh = true},
      {.what = "a path a line cannot carry",
       .files = {{"we\x01ird/composer.json", kUnnamedManifest}},
       .line = "composer -d 'we\x01ird' update ",
       .want = "packages\tpackage\twhole\t\tonce"},
  };
  int index = 0;
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Folders are named 0, 1, ... directly under the test's folder.
    const std::string dir = dir_.path() + "/" + std::to_string(index++);
    make_dirs(dir);
    for (const File& file : c.files) {
      const std::string path = dir + "/" + std::string(file.path);
      make_dirs(path.substr(0, path.rfind('/')));
      if (!file.path.ends_with('/')) write_file(path, file.text);
    }
    // The byte length serves as COMP_POINT; every line is ASCII, \x01 included, so it equals the
    // character count.
    const std::string point = std::to_string(c.line.size());
    const std::string line(c.line);
    EngineRequest request;
    request.shell = Shell::kZsh;
    request.line = line.c_str();
    request.point = point.c_str();
    request.working_dir = dir;
    // The same three defaults as run_case, so the expected paths can be written with {T}.
    for (const std::string_view entry :
         {"HOME={T}/home", "COMPOSER_HOME={T}/composer-home",
          "COMPOSER_CACHE_DIR={T}/cache"}) {
      request.environment.variables.push_back(replaced(entry, dir));
    }
    // Settled files: the request comes a minute after them.
    clock_gettime(CLOCK_REALTIME, &request.now);
    // A minute past the clock makes every file just written count as settled; fresh keeps now at
    // the clock, so they count as just changed.
    if (!c.fresh) request.now.tv_sec += 60;
    const Result<EngineAnswer> answer = run_engine(request);
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    std::vector<std::string> fields;
    // Splits on every tab and keeps empty fields, since the fourth field is often empty. For the
    // last field substr clamps npos - start to the rest of the string.
    for (std::size_t start = 0;;) {
      const std::size_t tab = answer->header.find('\t', start);
      fields.push_back(answer->header.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    std::string shown_header;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string field = fields[i];
      // Fields 0 to 4 are the tag, the label, whole or own, the word's text, and keep or once.
      // From 5 on they pair a path (odd index) with its stamp (even index). A stamp other than "-"
      // must equal file_stamp_text of a fresh stat of that path, and is then written "S".
      if (i >= 6 && i % 2 == 0 && field != "-") {
        struct stat status;
        ASSERT_EQ(::stat(fields[i - 1].c_str(), &status), 0) << fields[i - 1];
        EXPECT_EQ(field, file_stamp_text(status)) << fields[i - 1];
        field = "S";
      }
      shown_header += (i == 0 ? "" : "\t") + field;
    }
    // want's {T} is expanded to this row's folder before comparing.
    EXPECT_EQ(shown_header, replaced(c.want, dir));
    EXPECT_EQ(answer->withheld, c.withheld);
  }
  // The other shells' output has no first line; bash is told what
  // Composer's own must not offer after require.
  for (const Shell shell : {Shell::kBash, Shell::kFish}) {
    // For bash and fish a command word gets neither a header nor withheld names.
    EngineRequest request;
    request.shell = shell;
    request.line = "composer ab";
    // 11 is the length of "composer ab", the cursor at its end.
    request.point = "11";
    request.working_dir = dir_.path();
    const Result<EngineAnswer> answer = run_engine(request);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->header, "");
    EXPECT_TRUE(answer->withheld.empty());
  }
  // bash hands a new requirement over with the manifest's names, which
  // Composer's own would offer again: those that begin with the word, in
  // any case, as compgen leaves no other.
  test_util::make_dirs(dir_.path() + "/scout");
  test_util::write_file(dir_.path() + "/scout/composer.json",
                        std::string(kScout));
  // Both spellings withhold only laravel/scout: Laravel/Horizon does not begin with the word, and
  // the case of the typed word does not matter.
  for (const char* line :
       {"composer require laravel/sc", "composer require Laravel/SC"}) {
    EngineRequest request;
    request.shell = Shell::kBash;
    request.line = line;
    request.point = "26";
    request.working_dir = dir_.path() + "/scout";
    const Result<EngineAnswer> answer = run_engine(request);
    ASSERT_TRUE(answer.has_value());
    // bash hands the word over with kNotMine and carries, in withheld, the names Composer's own
    // must not offer.
    EXPECT_EQ(answer->status, EngineStatus::kNotMine);
    EXPECT_EQ(answer->withheld, (std::vector<std::string>{"laravel/scout"}));
  }
}

// Versions of one package from Composer's metadata cache: a minified
// Composer 2 file and its ~dev file, newest first, the constraints
// Composer's require writes first.
constexpr std::string_view kRocketVersions = R"({"minified": "composer/2.0",
  "packages": {"acme/rocket": [
    {"name": "acme/rocket", "version": "v6.4.1", "version_normalized": "6.4.1.0",
     "require": {"php": ">=8.1"}},
    {"version": "v6.4.0", "version_normalized": "6.4.0.0"},
    {"version": "v7.0.0-RC1", "version_normalized": "7.0.0.0-RC1"},
    {"version": "v6.4.10", "version_normalized": "6.4.10.0", "require": "__unset"},
    {"version": "bad\u0007one", "version_normalized": "9.0.0.0"}]}})";
// The ~dev file holds the branch versions, which kAll lists after every release. The main file's
// entry with a bell byte in its version is never offered.
constexpr std::string_view kRocketDevVersions = R"({"minified": "composer/2.0",
  "packages": {"acme/rocket": [
    {"name": "acme/rocket", "version": "dev-main", "version_normalized": "dev-main"},
    {"version": "6.4.x-dev", "version_normalized": "6.4.9999999.9999999-dev"}]}})";

TEST_F(EngineTest, VersionsFromTheCache) {
  // acme~broken's file ends inside a string, so it does not decode and its package gets nothing.
  const std::vector<File> files = {
      {"composer.json", kUnnamedManifest},
      {"cache/repo/r/provider-acme~rocket.json", kRocketVersions},
      {"cache/repo/r/provider-acme~rocket~dev.json", kRocketDevVersions},
      {"cache/repo/r/provider-acme~broken.json", "{\"packages\": {\"acme/br"},
  };
  // The two constraints lead, built from v6.4.10, the newest version without a suffix. Then come
  // the versions by version_normalized, newest first: 7.0.0-RC1, 6.4.10, 6.4.1, 6.4.0. The dev
  // file's 6.4.x-dev and dev-main come last.
  constexpr std::string_view kAll =
      "candidates: ^6.4 ~6.4.10 v7.0.0-RC1 v6.4.10 v6.4.1 v6.4.0 6.4.x-dev "
      "dev-main";
  // In bash, "v6.4" keeps v6.4.10, v6.4.1 and v6.4.0 in their order, and "dev" keeps only
  // dev-main. create-project's "6" keeps only 6.4.x-dev, since the rest begin with v, ^, ~ or dev.
  // bash's candidate for "~" comes written \~. In fish the name is repeated exactly as typed,
  // "acme/Rocket".
  const Case kCases[] = {
      {.what = "zsh: every version, bare, newest first",
       .files = files,
       .line = "composer require acme/rocket:",
       .want = kAll},
      {.what = "fish: each with the word's name and '=', which fish keeps",
       .files = files,
       .line = "composer require acme/Rocket=v6",
       .want = "in order: acme/Rocket=^6.4 acme/Rocket=~6.4.10 "
               "acme/Rocket=v7.0.0-RC1 acme/Rocket=v6.4.10 acme/Rocket=v6.4.1 "
               "acme/Rocket=v6.4.0 acme/Rocket=6.4.x-dev acme/Rocket=dev-main",
       .shell = Shell::kFish},
      {.what = "bash: after the ':' that ends readline's word, in order",
       .files = files,
       .line = "composer require acme/rocket:v6.4",
       .want = "in order: v6.4.10 v6.4.1 v6.4.0",
       .shell = Shell::kBash},
      {.what = "bash: the whole word where ':' breaks no word",
       .files = files,
       .line = "composer require 'acme/rocket ^",
       .want = "in order: acme/rocket\\x20^6.4",
       .shell = Shell::kBash},
      {.what = "bash: a constraint word after the name",
       .files = files,
       .line = "composer require acme/rocket ~",
       .want = "in order: \\~6.4.10",
       .shell = Shell::kBash},
      {.what = "init --require=NAME:",
       .files = files,
       .line = "composer init --require=acme/rocket:dev",
       .want = "in order: dev-main",
       .shell = Shell::kBash},
      {.what = "create-project's version argument",
       .files = files,
       .line = "composer create-project acme/rocket dir 6",
       .want = "in order: 6.4.x-dev",
       .shell = Shell::kBash},
      {.what = "a package the cache does not know: nothing, no hand-over",
       .files = files,
       .line = "composer require acme/none:",
       .want = "candidates:"},
      {.what = "a broken metadata file: nothing",
       .files = files,
       .line = "composer require acme/broken:",
       .want = "candidates:"},
      {.what = "no cache at all",
       .files = {{"composer.json", kUnnamedManifest}},
       .line = "composer require acme/rocket:",
       .want = "candidates:"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each row gets a numbered folder of its own.
    EXPECT_EQ(run_case(c, dir_.path() + "/" + std::to_string(n++)), c.want);
  }
}

// A composer on PATH that logs each run with the folder it ran in, and
// prints platform names as Composer's show does (padded with blanks).
constexpr std::string_view kFakeComposer = R"(#!/bin/sh
echo "$PWD" >> "$LOG"
printf 'composer             \next-mbstring         \next-zlib\nphp\nphp-64bit\nnot a name\n'
)";

// Checks the platform names a composer on PATH reports: which runs happen, in which folder, and
// how the answer is kept between runs.
TEST_F(EngineTest, PlatformPackagesOfTheMachine) {
  const std::string t = dir_.path();
  const std::string log = t + "/log";
  // Writes a script and makes it executable; the ASSERT stops only this lambda.
  const auto executable = [](const std::string& path, std::string_view text) {
    write_file(path, text);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << std::strerror(errno);
  };
  make_dirs(t + "/bin");
  make_dirs(t + "/p");
  // A php on PATH that does nothing and exits 0.
  executable(t + "/bin/php", "#!/bin/sh\nexit 0\n");
  // The composer on PATH, logging each run; rewriting it with other content later counts as
  // another binary.
  executable(t + "/bin/composer", kFakeComposer);
  // The project's own programs are never run: neither its composer.phar
  // nor a composer that a relative PATH entry would find.
  executable(t + "/p/composer.phar", "#!/bin/sh\necho phar >> \"$LOG\"\n");
  executable(t + "/p/composer", "#!/bin/sh\necho own >> \"$LOG\"\n");
  // config.platform sets ext-zlib to false, so it is left out though the machine reports it.
  // ext-custom, ext-json and ext-xdebug come from the project's own files.
  const std::vector<File> files = {
      {"composer.json",
       R"({"require": {"a/b": "1"},
           "config": {"platform": {"ext-zlib": false, "ext-custom": "1"}}})"},
      {"composer.lock", R"({"packages": [{"name": "a/b"}],
           "platform": {"php": ">=8.1", "ext-json": "*"},
           "platform-dev": {"ext-xdebug": "*"}})"},
  };
  // {T} here is the project p, so {T}/../bin is the test's bin folder. The leading "." would find
  // p/composer, which must never run. The machine's answer is kept under XDG_CACHE_HOME.
  const std::vector<std::string_view> env = {
      "PATH=.:{T}/../bin", "XDG_CACHE_HOME={T}/../xdg", "LOG={T}/../log",
      // require's names index would start the same composer, later.
      "TABRAKE_INDEX_MAX_AGE=off"};
  // Every ask is a bash request in p with the same files and environment.
  const auto ask = [&](std::string_view line) {
    return run_case({.what = "",
                     .files = files,
                     .line = line,
                     .want = "",
                     .shell = Shell::kBash,
                     .env = env},
                    t + "/p");
  };
  // The fake composer appends one line per run, so the log's line count is the number of runs.
  const auto runs = [&] {
    std::string text = test_util::read_file(log);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  // Starts an empty log, so the first count covers only these asks.
  write_file(log, "");

  // ext-mbstring comes from the machine, while ext-zlib is dropped by config.platform and "not a
  // name" by the name check; the blanks padding each name are gone.
  EXPECT_EQ(ask("composer why ext-"),
            "candidates: ext-custom ext-json ext-mbstring ext-xdebug");
  EXPECT_EQ(ask("composer depends ph"), "candidates: php php-64bit");
  EXPECT_EQ(ask("composer show --platform com"), "candidates: composer");
  EXPECT_EQ(ask("composer require ext-"),
            "candidates: ext-custom ext-json ext-mbstring ext-xdebug");
  // Where Composer's own offers no platform names, none are asked for.
  EXPECT_EQ(ask("composer remove "), "candidates: a/b");
  const std::string first = test_util::read_file(log);
  // Five asks and one run: the machine's list was kept after the first ask and reused for the
  // rest.
  EXPECT_EQ(runs(), 1U) << first;
  // A fresh folder, gone once Composer has answered.
  EXPECT_FALSE(first.starts_with(t + "/p"));
  // The logged line without its newline is the folder composer ran in; that folder must no longer
  // exist.
  EXPECT_NE(::access(first.substr(0, first.size() - 1).c_str(), F_OK), 0);

  // Another composer binary is asked again, once.
  executable(t + "/bin/composer", std::string(kFakeComposer) + "# new\n");
  EXPECT_EQ(ask("composer why ext-m"), "candidates: ext-mbstring");
  EXPECT_EQ(ask("composer why ext-m"), "candidates: ext-mbstring");
  EXPECT_EQ(runs(), 2U);

  // A failing one is kept as failed: the project's names alone, asked once.
  executable(t + "/bin/composer",
             "#!/bin/sh\necho \"$PWD\" >> \"$LOG\"\necho php; exit 1\n");
  // The failing composer's "php" is not used: php comes from the lock alone, and php-64bit is
  // missing. The failure is kept, so the second ask adds no run.
  EXPECT_EQ(ask("composer why ph"), "candidates: php");
  EXPECT_EQ(ask("composer why ph"), "candidates: php");
  EXPECT_EQ(runs(), 3U);
  // Where the answer cannot be kept (the cache folder cannot be made),
  // Composer is not asked at all, rather than on every Tab.
  executable(t + "/bin/composer", std::string(kFakeComposer) + "# newer\n");
  // XDG_CACHE_HOME lies below the log file, so no folder can be made there. PATH also drops "." in
  // this run.
  const std::vector<std::string_view> no_cache = {
      "PATH={T}/../bin", "XDG_CACHE_HOME={T}/../log/cache", "LOG={T}/../log",
      "TABRAKE_INDEX_MAX_AGE=off"};
  for (int i = 0; i < 2; ++i) {
    // ext-mbstring is missing from the answer: the machine was not asked, and only the project's
    // names remain.
    EXPECT_EQ(run_case({.what = "",
                        .files = files,
                        .line = "composer why ext-",
                        .want = "",
                        .shell = Shell::kBash,
                        .env = no_cache},
                       t + "/p"),
              "candidates: ext-custom ext-json ext-xdebug");
  }
  // Still three: neither ask without a cache ran composer.
  EXPECT_EQ(runs(), 3U);
  // Neither the project's composer.phar nor its own composer ever wrote to the log.
  EXPECT_EQ(test_util::read_file(log).find("phar"), std::string::npos);
  EXPECT_EQ(test_util::read_file(log).find("own"), std::string::npos);
}

}  // namespace
}  // namespace tabrake
