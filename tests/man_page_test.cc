// The manual's list of diagnostics against the messages the program gives:
// every fixed message of the decoder and of the process must be explained
// in doc/tabrake.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "json/decoding_messages.h"

namespace tabrake {
namespace {

// Appends `text` to `out` as man shows it: font changes dropped, "\-" and
// "\e" as "-" and "\".
void append_shown(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char escape = text[++i];
    if (escape == '-') {
      out += '-';
    } else if (escape == 'e') {
      out += '\\';
    } else if (escape == 'f' && i + 1 < text.size()) {
      ++i;  // the font's one-letter name
    } else {
      out += '\\';
      out += escape;
    }
  }
}

// The line of roff source `line` as man shows it, near enough to find a
// message in: a font macro's arguments joined (with blanks for .B and .I,
// without for the alternating ones such as .BR), other requests dropped.
std::string shown_line(std::string_view line) {
  std::string out;
  if (!line.starts_with('.')) {
    append_shown(line, out);
    return out;
  }
  const std::size_t name_end = std::min(line.find(' '), line.size());
  const std::string_view name = line.substr(1, name_end - 1);
  const bool font = name == "B" || name == "I" || name == "BR" ||
                    name == "BI" || name == "IR" || name == "RB" ||
                    name == "IB" || name == "RI";
  if (!font) return out;
  const bool blanks = name.size() == 1;
  std::string_view rest = line.substr(name_end);
  bool first = true;
  while (true) {
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::string_view argument;
    if (rest.front() == '"') {
      const std::size_t close = rest.find('"', 1);
      argument = rest.substr(1, close - 1);
      rest.remove_prefix(close == std::string_view::npos ? rest.size()
                                                         : close + 1);
    } else {
      const std::size_t end = std::min(rest.find(' '), rest.size());
      argument = rest.substr(0, end);
      rest.remove_prefix(end);
    }
    if (blanks && !first) out += ' ';
    append_shown(argument, out);
    first = false;
  }
  return out;
}

// The whole manual as man shows it, one source line a line.
std::string shown_manual() {
  std::ifstream in(TABRAKE_SOURCE_DIR "/doc/tabrake.1");
  std::string shown;
  std::string line;
  while (std::getline(in, line)) {
    shown += shown_line(line);
    shown += '\n';
  }
  return shown;
}

TEST(ManPage, ShownLinesOfItsMacros) {
  struct Case {
    std::string_view source, shown;
  };
  constexpr Case kCases[] = {
      {".B Error: Could not get arguments", "Error: Could not get arguments"},
      {".BR \"EOF while parsing a value\" \", \" \"a list\"",
       "EOF while parsing a value, a list"},
      {".BI \"memory allocation of \" N \" bytes failed\"",
       "memory allocation of N bytes failed"},
      {".B duplicate field `require\\-dev`", "duplicate field `require-dev`"},
      {".BR \"invalid length \" \"\\fIn\\fP\"", "invalid length n"},
      {"control (\\eu0000) \\fBbold\\fR", "control (\\u0000) bold"},
      {".TP", ""},
      {".SH DIAGNOSTICS", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(shown_line(c.source), c.shown);
  }
}

TEST(ManPage, ListsEveryMessage) {
  const std::string manual = shown_manual();
  ASSERT_FALSE(manual.empty())
      << "cannot read " TABRAKE_SOURCE_DIR "/doc/tabrake.1";
  for (std::string_view message : decoding::kFixedMessages) {
    EXPECT_NE(manual.find(message), std::string::npos) << message;
  }
  // The composed messages, with the placeholders the manual uses.
  const std::string kProcessMessages[] = {
      std::string(kErrorPrefix) + std::string(kNoArguments),
      std::string(kErrorPrefix) + std::string(kComposerFileNotFound),
      std::string(kErrorPrefix) + std::string(kNotUtf8),
      std::string(kErrorPrefix) + std::string(kNulByte),
      std::string(kFailedPrinting) + "text",
      std::string(kAllocationFailedHead) + "N" +
          std::string(kAllocationFailedTail),
      std::string(decoding::kInvalidTypePrefix) + "value" +
          std::string(decoding::kInvalidTypeSuffix),
  };
  for (const std::string& message : kProcessMessages) {
    EXPECT_NE(manual.find(message), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace tabrake
