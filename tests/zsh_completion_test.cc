// Composer completion in a real interactive zsh with compinit: zsh's own
// _composer for commands, options and scripts, tabrake for the project's
// package names. One Tab lists where zsh has nothing to insert.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/composer_project.h"

namespace tabrake {
namespace {

using test_util::find_program;
using test_util::Keystrokes;
using test_util::make_dirs;
using test_util::missing;

constexpr const char* kOwnComposer =
    "/usr/share/zsh/functions/Completion/Unix/_composer";

// What zsh's own _composer does beyond the common table.
const std::vector<Keystrokes> kZshKeystrokes = {
    {"composer \t",
     "",
     {"update", "u", "upgrade", "--", "packages", "composer.lock"}},
    {"composer up\t", "", {"update", "upgrade"}},
    {"composer update --no-\t", "", {"--no-autoload"}},
    // The first Tab inserts "php", the second lists.
    {"composer why-not ph\t\t", "", {"php", "phpunit/phpunit"}},
};

class ZshCompletionTest : public test_util::ComposerProjectTest {
 protected:
  // Starts zsh with compinit over `fpath`, zsh's own _composer reachable,
  // and Composer's home in ../composer-home. Where zsh's own _composer asks
  // Composer (for the scripts), the real composer answers.
  std::unique_ptr<test_util::PtySession> start_completing(
      const std::string& setup) {
    return start_zsh(
        "LISTMAX=10000\n"
        "export COMPOSER_HOME='" + root_ + "/composer-home'\n"
        "export COMPOSER_ALLOW_SUPERUSER=1\n"
        // zsh's own would otherwise ask Packagist for every package name.
        "zstyle ':completion:*:composer:*' fetch-packages no\n"
        "composer() {\n"
        "  if [[ $* == *'run-script -l'* ]]; then command composer \"$@\"; "
        "return; fi\n"
        "  local IFS='|'; print -r -- \"ARGS:$*:END\"\n"
        "}\n" +
        setup);
  }

  std::string compinit() const {
    return "autoload -Uz compinit && compinit -u -d '" + root_ +
           "/zcompdump'\n";
  }
};

std::string skip_reason() {
  if (find_program("zsh").empty()) return missing("zsh");
  struct stat status;
  if (stat(kOwnComposer, &status) != 0) return missing("zsh's own _composer");
  return "";
}

TEST_F(ZshCompletionTest, Keystrokes) {
  if (std::string reason = skip_reason(); !reason.empty()) GTEST_SKIP() << reason;
  auto zsh = start_completing("fpath=('" + std::string(TABRAKE_SOURCE_DIR) +
                              "/shell' $fpath)\n" + compinit());
  ASSERT_NE(zsh, nullptr);
  expect_keystrokes(*zsh, test_util::kKeystrokes, "zsh-test");
  expect_keystrokes(*zsh, kZshKeystrokes, "zsh-test");
  // Where tabrake cannot read the manifest, zsh's own answers: from the
  // packages installed in vendor/.
  make_dirs(root_ + "/broken/vendor/psr/log");
  EXPECT_EQ(words_after(*zsh, "composer -d ../broken update \t\t"),
            "-d|../broken|update|psr/log");
  // zsh's own asks the real composer for the scripts.
  if (find_program("composer").empty()) {
    GTEST_SKIP() << missing("composer") << " (its scripts row)";
  }
  expect_keystrokes(*zsh, {test_util::kScriptsRow}, "zsh-test");
}

TEST_F(ZshCompletionTest, GlobalWithoutComposerHome) {
  if (std::string reason = skip_reason(); !reason.empty()) GTEST_SKIP() << reason;
  std::string xdg = prepare_default_home();
  auto zsh = start_completing("fpath=('" + std::string(TABRAKE_SOURCE_DIR) +
                              "/shell' $fpath)\n" + compinit() +
                              "unset COMPOSER_HOME\n"
                              "export XDG_CONFIG_HOME='" + xdg + "'\n");
  ASSERT_NE(zsh, nullptr);
  expect_default_home(*zsh);
}

// A ~/.zshrc that sources the snippet, with compinit run first or not.
TEST_F(ZshCompletionTest, SourcedSnippet) {
  if (std::string reason = skip_reason(); !reason.empty()) GTEST_SKIP() << reason;
  std::string snippet = std::string(TABRAKE_SOURCE_DIR) + "/shell/tabrake.zsh";
  for (std::string init : {compinit(), std::string()}) {
    SCOPED_TRACE(init);
    auto zsh = start_completing(init + "source '" + snippet + "'\n");
    ASSERT_NE(zsh, nullptr);
    expect_keystrokes(
        *zsh,
        {{"composer -d ../app update \t", "", {"laravel/framework", "pestphp/pest"}},
         {"composer update sym\t", "update|symfony/console"},
         {"composer update --no-d\t", "update|--no-dev"}},
        "zsh-test");
  }
}

// Installed under /usr, the function is in Debian's vendor-completions,
// which compinit reads before zsh's own functions; under any other prefix
// in site-functions.
TEST_F(ZshCompletionTest, InstalledWhereCompinitFindsIt) {
  if (std::string reason = skip_reason(); !reason.empty()) GTEST_SKIP() << reason;
  install("/usr/local");
  std::string destdir = install("/usr");
  struct stat status;
  EXPECT_EQ(stat((destdir + "/usr/local/share/zsh/site-functions/"
                            "_tabrake_composer").c_str(), &status), 0);
  auto zsh = start_completing("fpath=('" + destdir +
                              "/usr/share/zsh/vendor-completions' $fpath)\n" +
                              compinit());
  ASSERT_NE(zsh, nullptr);
  expect_keystrokes(
      *zsh,
      {{"composer --working-dir=../app remove \t",
        "",
        {"laravel/framework", "pestphp/pest", "php"}},
       {"composer update --no-d\t", "update|--no-dev"}},
      "zsh-test");
}

}  // namespace
}  // namespace tabrake
