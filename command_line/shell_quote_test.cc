#include "command_line/shell_quote.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tabrake {
namespace {

TEST(QuoteForBash, EachContext) {
  struct Case {
    std::string_view text;
    QuoteContext context;
    std::string_view quoted;
  };
  constexpr Case kCases[] = {
      {"symfony/console", QuoteContext::kNone, "symfony/console"},
      {"a b;c", QuoteContext::kNone, "a\\ b\\;c"},
      {"~x#!", QuoteContext::kNone, "\\~x\\#\\!"},
      {"^6.4", QuoteContext::kNone, "^6.4"},
      {"a\nb", QuoteContext::kNone, "a$'\\x0a'b"},
      {"\xc3\xa9", QuoteContext::kNone, "$'\\xc3'$'\\xa9'"},
      {"it's $x", QuoteContext::kSingle, "it'\\''s $x"},
      {"a\tb", QuoteContext::kSingle, "a'$'\\x09''b"},
      {"$`\"\\", QuoteContext::kDouble, "\\$\\`\\\"\\\\"},
      {"a!b", QuoteContext::kDouble, "a\"\\!\"b"},
      {"a\x7f", QuoteContext::kDouble, "a\"$'\\x7f'\""},
      {"it's a!\\", QuoteContext::kAnsiC, "it\\x27s a\\x21\\x5c"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quote_for_bash(c.text, c.context), c.quoted);
  }
}

// Names that would run something, expand, or split if bash read them
// unquoted; each "touch" leaves a marker file when it runs.
const std::vector<std::string> kHostileNames = {
    "symfony/console",
    "a;touch m1",
    "$(touch m2)",
    "`touch m3`",
    "x|touch m4&",
    "a!b",
    "!!",
    "!-1",
    "!touch",
    "x'y",
    "'",
    "''",
    "x\"y",
    "\"",
    "\\",
    "a\\!b",
    "a\\",
    "new\nline",
    "tab\tx",
    "ctl\x01\x1b\x1f\x7f",
    "\xc3\xa9 \xc3\xbc",
    "\xc2\x9b",
    "\xe2\x80\xae",
    "\xff\xfe",
    "~root",
    "~",
    "#hash",
    "a  b",
    "*",
    "?[a]",
    "{a,b}",
    "$HOME",
    "${x}",
    "a=~/b",
    "a:b",
    "-rf",
    "&&|<>()",
    "x\\x41",
    "$'\\x41'",
    "$\"x\"",
};

class QuoteForBashInBash : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tabrake-quote-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs `lines` in an interactive bash with history expansion on, as a
  // user's shell reads them, and returns the NUL-separated arguments that
  // they printed into the file "out".
  std::vector<std::string> run(const std::vector<std::string>& lines) {
    // Emptied rather than removed: each run appends to it.
    std::ofstream(dir_ / "out", std::ios::binary | std::ios::trunc).close();
    {
      std::ofstream script(dir_ / "script");
      script << "set -H\ntrue\n";
      for (const std::string& line : lines) script << line << '\n';
    }
    const std::string command = "cd '" + dir_.string() +
                                "' && HISTFILE=/dev/null bash --norc "
                                "--noprofile -i <script >/dev/null 2>&1";
    EXPECT_EQ(system(command.c_str()), 0);
    std::ifstream in(dir_ / "out", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> args;
    std::string text = bytes.str();
    std::size_t start = 0;
    for (std::size_t nul; (nul = text.find('\0', start)) != std::string::npos;
         start = nul + 1) {
      args.push_back(text.substr(start, nul - start));
    }
    return args;
  }

  void expect_no_marker() {
    for (const char* marker : {"m1", "m2", "m3", "m4"}) {
      EXPECT_FALSE(std::filesystem::exists(dir_ / marker)) << marker;
    }
  }

  std::filesystem::path dir_;
};

// The word as it stands once readline has inserted a single match: the
// opening quote the user typed, the quoted text, and the closing quote
// that readline adds.
std::string inserted_word(std::string_view name, QuoteContext context) {
  std::string quoted = quote_for_bash(name, context);
  switch (context) {
    case QuoteContext::kNone:
      return quoted;
    case QuoteContext::kSingle:
      return "'" + quoted + "'";
    case QuoteContext::kDouble:
      return "\"" + quoted + "\"";
    case QuoteContext::kAnsiC:
      return "$'" + quoted + "'";
  }
  return quoted;
}

TEST_F(QuoteForBashInBash, EveryContextReadsBackTheName) {
  for (QuoteContext context : {QuoteContext::kNone, QuoteContext::kSingle,
                               QuoteContext::kDouble, QuoteContext::kAnsiC}) {
    SCOPED_TRACE(static_cast<int>(context));
    std::vector<std::string> lines;
    for (const std::string& name : kHostileNames) {
      // A typed lead before the opening quote stays part of the word.
      lines.push_back("printf '%s\\0' v/" + inserted_word(name, context) +
                      " >>out");
    }
    std::vector<std::string> args = run(lines);
    ASSERT_EQ(args.size(), kHostileNames.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      EXPECT_EQ(args[i], "v/" + kHostileNames[i]);
    }
    expect_no_marker();
  }
}

TEST_F(QuoteForBashInBash, SeveralCandidatesInsertedAsWords) {
  // insert-completions (Esc-*) puts every match on the line, each as
  // quoted, separated by blanks.
  std::string line = "printf '%s\\0'";
  for (const std::string& name : kHostileNames) {
    line += ' ' + inserted_word(name, QuoteContext::kNone);
  }
  std::vector<std::string> args = run({line + " >>out"});
  EXPECT_EQ(args, kHostileNames);
  expect_no_marker();
}

}  // namespace
}  // namespace tabrake
