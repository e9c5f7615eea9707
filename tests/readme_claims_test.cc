// README's rules against the code that keeps them: the environment
// variables it names, the commands that offer platform packages, the
// commands and options of its table of words, and the exit statuses. The
// README is read for backticked names and numbers only, so rewording a
// sentence leaves these checks alone; a name or status that changes on one
// side only does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/argument_sets.h"
#include "command_line/composer_commands.h"
#include "command_line/composer_line.h"
#include "command_line/option_values.h"
#include "command_line/shell_words.h"
#include "program/driver.h"
#include "program/stdout_writer.h"

namespace tabrake {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readme() { return read_text(TABRAKE_SOURCE_DIR "/README.md"); }

// Every match of `pattern`'s first group (the whole match without one).
std::set<std::string> matches(const std::string& text,
                              const std::string& pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[it->size() > 1 ? 1 : 0].str());
  }
  return found;
}

// The backticked spans of `text`, in order.
std::vector<std::string> backticked(std::string_view text) {
  std::vector<std::string> spans;
  std::size_t at = 0;
  while ((at = text.find('`', at)) != std::string_view::npos) {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string_view::npos) break;
    spans.emplace_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return spans;
}

std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  return {std::istream_iterator<std::string>(in),
          std::istream_iterator<std::string>()};
}

// The sentence of `text` that holds `anchor`: from the end of the one
// before (". " or a blank line) to its own end.
std::string sentence_with(const std::string& text, std::string_view anchor) {
  const std::size_t at = text.find(anchor);
  if (at == std::string::npos) return {};
  std::size_t begin = text.rfind(". ", at);
  begin = begin == std::string::npos ? 0 : begin + 2;
  std::size_t end = at;
  while (end < text.size()) {
    end = text.find('.', end + 1);
    if (end == std::string::npos || end + 1 >= text.size() ||
        text[end + 1] == ' ' || text[end + 1] == '\n') {
      break;
    }
  }
  return text.substr(begin, end == std::string::npos ? end : end - begin);
}

// The text of every file under `dir` (recursively) whose name passes
// `keep`.
std::string files_under(const fs::path& dir, auto keep) {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && keep(entry.path())) {
      all += read_text(entry.path());
    }
  }
  return all;
}

bool is_program_source(const fs::path& path) {
  const std::string name = path.filename().string();
  return (name.ends_with(".cc") || name.ends_with(".h") ||
          name.ends_with(".inc")) &&
         !name.ends_with("_test.cc");
}

std::string program_sources() {
  std::string all;
  for (const char* dir :
       {"base", "json", "composer", "command_line", "plain", "program"}) {
    all += files_under(fs::path(TABRAKE_SOURCE_DIR) / dir, is_program_source);
  }
  return all;
}

std::string shell_files() {
  return files_under(fs::path(TABRAKE_SOURCE_DIR) / "shells",
                     [](const fs::path&) { return true; });
}

TEST(ReadmeClaims, EnvironmentVariablesMatchTheCode) {
  const std::string text = readme();
  ASSERT_FALSE(text.empty()) << "cannot read " TABRAKE_SOURCE_DIR "/README.md";
  // The build's switches count as code too: README names
  // -DTABRAKE_STATIC=OFF and the like.
  const std::string code = program_sources() + shell_files() +
                           read_text(TABRAKE_SOURCE_DIR "/CMakeLists.txt") +
                           files_under(fs::path(TABRAKE_SOURCE_DIR) / "cmake",
                                       [](const fs::path&) { return true; });
  const std::set<std::string> named = matches(text, R"(TABRAKE_[A-Z0-9_]+)");
  EXPECT_FALSE(named.empty());
  const std::set<std::string> used = matches(code, R"(TABRAKE_[A-Z0-9_]+)");
  for (const std::string& name : named) {
    EXPECT_TRUE(used.contains(name))
        << "README names " << name << ", which no code uses";
  }
  // What the program reads from its environment (a string literal) and
  // what the shell functions read or set: README must name each.
  std::set<std::string> read =
      matches(program_sources(), R"re("(TABRAKE_[A-Z0-9_]+)")re");
  const std::set<std::string> shells =
      matches(shell_files(), R"(TABRAKE_[A-Z0-9_]+)");
  read.insert(shells.begin(), shells.end());
  EXPECT_TRUE(read.contains("TABRAKE_SHELL"));
  for (const std::string& name : read) {
    EXPECT_TRUE(named.contains(name))
        << name << " is read by the program or a shell function; README "
        << "does not name it";
  }
}

// The set of names that the line's cursor word takes, with the line as
// tabrake reads it (no scripts).
ArgumentSet set_for(const std::string& text) {
  const ShellCommand command = split_shell_words(text, text.size(), " ");
  const std::optional<ComposerLine> line =
      parse_composer_line(command, "/home/u", {});
  if (!line) return {};
  return argument_set(*line, command.cursor.value);
}

// The commands (by name, with the option that makes the difference) whose
// words may be platform packages, from argument_sets: every command's
// first argument, its first argument after each of its flags, and each of
// its options' values.
std::set<std::string> platform_offers() {
  std::set<std::string> offers;
  for (const Command& command : composer_commands()) {
    const std::string name(command.name);
    const bool plain = set_for("composer " + name + " ").platform;
    if (plain) offers.insert(name);
    for (const Option& option : command.options) {
      const std::string flag = " --" + std::string(option.name);
      if (option.value == OptionValue::kNone) {
        if (!plain && set_for("composer " + name + flag + " ").platform) {
          offers.insert(name + flag);
        }
      } else if (set_for("composer " + name + flag + " ").platform) {
        offers.insert(name + flag);
      }
    }
  }
  return offers;
}

// The commands README's sentence on platform packages names, as the
// command each resolves to (`why` is `depends`), a lone `--option` span
// taking the command before it.
std::set<std::string> platform_claims(const std::string& text) {
  std::set<std::string> claims;
  std::string last;
  for (const std::string& span :
       backticked(sentence_with(text, "Platform packages"))) {
    const std::vector<std::string> words = words_of(span);
    if (words.empty()) continue;
    std::string claim;
    if (words[0].starts_with("--")) {
      if (last.empty()) continue;
      claim = last;
    } else {
      const Command* command = find_command(words[0]);
      // `php`, `ext-*`: the platform names themselves.
      if (command == nullptr) continue;
      claim = last = std::string(command->name);
    }
    for (std::size_t i = words[0].starts_with("--") ? 0 : 1; i < words.size();
         ++i) {
      claim += " " + words[i];
    }
    claims.insert(claim);
  }
  return claims;
}

TEST(ReadmeClaims, PlatformCommandsAreThoseOfTheArgumentSets) {
  const std::set<std::string> claims = platform_claims(readme());
  ASSERT_FALSE(claims.empty()) << "README's sentence on platform packages";
  EXPECT_EQ(claims, platform_offers());
}

// The first cells of README's table of words ("| Word | Answer |").
std::vector<std::string> word_cells(const std::string& text) {
  std::vector<std::string> cells;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("| Word |")) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (!line.starts_with("|")) break;
    if (line.starts_with("|---")) continue;
    // The first cell ends at the first " | " outside backticks.
    bool quoted = false;
    std::size_t end = 1;
    for (; end < line.size(); ++end) {
      if (line[end] == '`') quoted = !quoted;
      if (!quoted && line.compare(end, 3, " | ") == 0) break;
    }
    cells.push_back(line.substr(1, end - 1));
  }
  return cells;
}

bool is_option_of(const Command* command, std::string_view word) {
  const auto known = [&](std::span<const Option> options) {
    if (word.starts_with("--")) {
      return find_long_option(options, word.substr(2)) != nullptr;
    }
    return word.size() == 2 && find_short_option(options, word[1]) != nullptr;
  };
  if (known(global_options())) return true;
  if (command != nullptr) return known(command->options);
  return std::ranges::any_of(
      composer_commands(), [&](const Command& c) { return known(c.options); });
}

TEST(ReadmeClaims, TableOfWordsNamesKnownCommandsAndOptions) {
  const std::vector<std::string> cells = word_cells(readme());
  ASSERT_GT(cells.size(), 5U) << "README's table of words";
  std::size_t checked = 0;
  for (const std::string& cell : cells) {
    for (const std::string& span : backticked(cell)) {
      const std::vector<std::string> words = words_of(span);
      // An example line, a file or a placeholder is no command.
      if (words.empty() || words[0] == "composer" ||
          words[0].find_first_not_of('-') == std::string::npos ||
          words[0].find_first_of("./$<") != std::string::npos ||
          std::ranges::any_of(words[0],
                              [](char c) { return c >= 'A' && c <= 'Z'; })) {
        continue;
      }
      SCOPED_TRACE(span);
      const Command* command = nullptr;
      std::size_t first_option = 0;
      if (!words[0].starts_with("-")) {
        command = find_command(words[0]);
        EXPECT_NE(command, nullptr) << "README's table names `" << words[0]
                                    << "`, which Composer's table lacks";
        first_option = 1;
      }
      for (std::size_t i = first_option; i < words.size(); ++i) {
        // A lone "-" or "--" is the dash itself, no option.
        if (!words[i].starts_with("-") ||
            words[i].find_first_not_of('-') == std::string::npos) {
          continue;
        }
        EXPECT_TRUE(is_option_of(command, words[i]))
            << words[i] << " is no option of " << words[0];
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 20U);
}

TEST(ReadmeClaims, FormatOptionCommandsHaveTheirValues) {
  // "`--format` of `show`, `outdated`, ...": the commands whose --format
  // values are the generated table's.
  const std::string sentence = [] {
    const std::string text = readme();
    const std::size_t at = text.find("`--format` of");
    if (at == std::string::npos) return std::string();
    return text.substr(at, text.find(';', at) - at);
  }();
  ASSERT_FALSE(sentence.empty()) << "README's row of option values";
  std::set<std::string> claimed;
  for (const std::string& span : backticked(sentence)) {
    if (!span.starts_with("-")) claimed.insert(span);
  }
  std::set<std::string> known;
  for (const Command& command : composer_commands()) {
    if (!option_values(command.name, "format").empty()) {
      known.emplace(command.name);
    }
  }
  EXPECT_EQ(claimed, known);
}

TEST(ReadmeClaims, ExitStatusesAreTheProgramsOwn) {
  const std::string sentence = sentence_with(readme(), "Exit status:");
  ASSERT_FALSE(sentence.empty()) << "README's sentence on exit statuses";
  // Before `TABRAKE_SHELL`: every request's; after it: only a shell's.
  const std::size_t split = sentence.find("`TABRAKE_SHELL`");
  ASSERT_NE(split, std::string::npos);
  const auto numbers = [](const std::string& text) {
    std::set<int> found;
    for (const std::string& n : matches(text, R"(\b(\d+)\b)")) {
      found.insert(std::stoi(n));
    }
    return found;
  };
  // 0 and 1 are main's own success and failure.
  EXPECT_EQ(numbers(sentence.substr(0, split)),
            (std::set<int>{0, 1, kExitWriteFailed}));
  EXPECT_EQ(numbers(sentence.substr(split)),
            (std::set<int>{kExitNotMine, kExitDirectories, kExitInOrder}));
}

}  // namespace
}  // namespace tabrake
