// The bar on Composer's rules in shell files: the shells ask tabrake what a
// word takes and where the project is, so no shell file names a Composer
// command or option in its code. A name in code is a rule written twice
// (a command that takes packages, an option that moves the project), and
// it goes stale when Composer changes. The names come from the generated
// command table; comments may name anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/composer_commands.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

// Names a shell file may hold in its code, each with its reason, for the
// files whose path starts with `file` ("" for every shell file).
struct Allowed {
  std::string_view file;
  std::string_view name;
  std::string_view reason;
};
constexpr Allowed kAllowed[] = {
    {"", "--no-plugins",
     "hand-overs start Composer without the project's plugins"},
    {"", "exec", "the shell's exec, which saves a fork"},
    {"shells/bash/tabrake.bash", "status", "a variable's name"},
    {"shells/fish/", "status", "fish's builtin"},
};

bool allowed(std::string_view file, std::string_view name) {
  return std::any_of(
      std::begin(kAllowed), std::end(kAllowed), [&](const Allowed& entry) {
        return entry.name == name && file.starts_with(entry.file);
      });
}

// Every command and alias of three characters or more (one-letter aliases
// such as "i" are a shell's loop variables as often), and every long
// option as "--name".
std::set<std::string, std::less<>> composer_names() {
  std::set<std::string, std::less<>> names;
  const auto add_options = [&](std::span<const Option> options) {
    for (const Option& option : options) {
      names.insert("--" + std::string(option.name));
    }
  };
  add_options(global_options());
  for (const Command& command : composer_commands()) {
    names.insert(std::string(command.name));
    for (std::string_view alias : command.aliases) {
      if (alias.size() >= 3) names.insert(std::string(alias));
    }
    add_options(command.options);
  }
  return names;
}

// The line without its comment: from a "#" that starts it or follows a
// blank ($# and ${#x} are code).
std::string_view code_of(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '#' &&
        (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) {
      return line.substr(0, at);
    }
  }
  return line;
}

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// The names of `names` that `text` holds as whole words, each with its line.
std::vector<std::string> names_in(
    const std::string& text, const std::string& file,
    const std::set<std::string, std::less<>>& names) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::string_view code = code_of(line);
    for (std::size_t at = 0; at < code.size();) {
      if (!is_word_byte(code[at])) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < code.size() && is_word_byte(code[end])) ++end;
      const std::string_view word = code.substr(at, end - at);
      if (names.contains(word) && !allowed(file, word)) {
        found.push_back(file + ":" + std::to_string(number) + ": " +
                        std::string(word));
      }
      at = end;
    }
  }
  return found;
}

TEST(ShellRulesTest, NoComposerNameInShellCode) {
  const std::set<std::string, std::less<>> names = composer_names();
  ASSERT_TRUE(names.contains("run-script"));
  ASSERT_TRUE(names.contains("--working-dir"));
  const std::filesystem::path root = TABRAKE_SOURCE_DIR;
  std::vector<std::string> found;
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root / "shells")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string file =
        std::filesystem::relative(entry.path(), root).generic_string();
    std::vector<std::string> in_file =
        names_in(test_util::read_file(entry.path().string()), file, names);
    found.insert(found.end(), in_file.begin(), in_file.end());
  }
  EXPECT_GE(files, 5);
  std::string shown;
  for (const std::string& place : found) shown += place + "\n";
  EXPECT_TRUE(found.empty()) << "Composer's names in shell code (ask tabrake "
                                "instead, or allow one with its reason):\n"
                             << shown;
}

// The bar finds what it is for: a command that takes packages, an option
// that moves the project, and not a name in a comment or inside a longer
// word.
TEST(ShellRulesTest, FindsNamesInCodeOnly) {
  const std::set<std::string, std::less<>> names = composer_names();
  EXPECT_EQ(
      names_in("case $1 in update|remove) x ;; esac\n"
               "[[ $w == --working-dir* ]] # global\n"
               "__composer_update_work_dir; a=$#names; b=composer.json\n",
               "shells/zsh/_composer", names),
      (std::vector<std::string>{"shells/zsh/_composer:1: update",
                                "shells/zsh/_composer:1: remove",
                                "shells/zsh/_composer:2: --working-dir"}));
}

}  // namespace
}  // namespace tabrake
