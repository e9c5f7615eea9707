// Runs every file of JSONTestSuite's test_parsing through decode_manifest
// three ways: as the whole text, as the value of "require", and as the value
// of a member that is skipped. The suite is optional data beside the
// repository: where it is absent these tests skip and say so.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "composer/decode_manifest.h"
#include "json/decoding_messages.h"

namespace tabrake {
namespace {

// Returns true when `digits` is a decimal number without leading zeros.
bool is_decimal(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) {
    return false;
  }
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Checks that `message` is a base message of the list (or an invalid-type
// message) followed by " at line L column C", and that L and C name an
// offset inside `text`.
void expect_well_formed(const std::string& message, std::string_view text) {
  SCOPED_TRACE(message);
  const std::size_t at = message.rfind(" at line ");
  ASSERT_NE(at, std::string::npos);
  const std::string_view base = std::string_view(message).substr(0, at);
  const bool invalid_type = base.starts_with(decoding::kInvalidTypePrefix) &&
                            base.ends_with(decoding::kInvalidTypeSuffix);
  EXPECT_TRUE(invalid_type ||
              std::find(std::begin(decoding::kFixedMessages),
                        std::end(decoding::kFixedMessages),
                        base) != std::end(decoding::kFixedMessages));
  EXPECT_EQ(message.find('\n'), std::string::npos);

  const std::string_view suffix = std::string_view(message).substr(
      at + std::string_view(" at line ").size());
  const std::size_t column_at = suffix.find(" column ");
  ASSERT_NE(column_at, std::string_view::npos);
  const std::string_view line_text = suffix.substr(0, column_at);
  const std::string_view column_text =
      suffix.substr(column_at + std::string_view(" column ").size());
  ASSERT_TRUE(is_decimal(line_text));
  ASSERT_TRUE(is_decimal(column_text));
  const std::size_t line = std::stoul(std::string(line_text));
  const std::size_t column = std::stoul(std::string(column_text));
  // The line must exist, and the column must not run past its line feed.
  std::size_t line_start = 0;
  for (std::size_t i = 1; i < line; ++i) {
    const std::size_t line_feed = text.find('\n', line_start);
    ASSERT_NE(line_feed, std::string_view::npos) << "no line " << line;
    line_start = line_feed + 1;
  }
  const std::size_t line_end =
      std::min(text.find('\n', line_start), text.size());
  EXPECT_LE(column, line_end - line_start);
}

struct SuiteFile {
  std::string name;
  std::string text;
};

std::vector<SuiteFile> read_suite() {
  std::vector<SuiteFile> files;
  DIR* dir = opendir(TABRAKE_JSONTESTSUITE_DIR);
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot list " << TABRAKE_JSONTESTSUITE_DIR;
    return files;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!name.ends_with(".json")) continue;
    std::ifstream in(std::string(TABRAKE_JSONTESTSUITE_DIR) + "/" + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    files.push_back({name, text.str()});
  }
  closedir(dir);
  std::sort(
      files.begin(), files.end(),
      [](const SuiteFile& a, const SuiteFile& b) { return a.name < b.name; });
  return files;
}

// Skips each test when the suite is not there at all; a suite that is there
// but cannot be read still fails.
class JsonTestSuite : public testing::Test {
 protected:
  void SetUp() override {
    struct stat st;
    if (stat(TABRAKE_JSONTESTSUITE_DIR, &st) != 0 && errno == ENOENT) {
      GTEST_SKIP() << TABRAKE_JSONTESTSUITE_DIR
                   << " is absent: JSONTestSuite is not beside this checkout";
    }
  }
};

TEST_F(JsonTestSuite, EveryFileThreeWays) {
  const std::vector<SuiteFile> files = read_suite();
  ASSERT_GT(files.size(), 300u);
  int checked = 0;
  for (const SuiteFile& file : files) {
    SCOPED_TRACE(file.name);
    // A manifest that is not UTF-8 never reaches the decoder: the file
    // reader refuses it first.
    if (!is_valid_utf8(file.text)) continue;
    ++checked;
    const std::string wrapped[] = {
        R"({"require":)" + file.text + R"(,"require-dev":{}})",
        R"({"x":)" + file.text + R"(,"require":{},"require-dev":{}})",
    };
    const char kind = file.name.front();

    Result<ComposerModules> whole = decode_manifest(file.text);
    if (kind == 'n') {
      EXPECT_FALSE(whole) << "decoded";
    }
    if (!whole) expect_well_formed(whole.error().message, file.text);

    for (const std::string& text : wrapped) {
      SCOPED_TRACE(text.substr(0, 200));
      Result<ComposerModules> record = decode_manifest(text);
      if (kind == 'y') {
        EXPECT_TRUE(record) << record.error().message;
      } else if (kind == 'n') {
        EXPECT_FALSE(record) << "decoded";
      }
      // An i_ file may go either way; it only has to go cleanly.
      if (!record) expect_well_formed(record.error().message, text);
    }
  }
  EXPECT_GT(checked, 280);
}

// Files whose outcome depends on the rules that differ between decoded and
// skipped values, or on the nesting budget.
TEST_F(JsonTestSuite, SelectedFilesGiveTheirMessages) {
  struct Case {
    std::string_view file;
    std::string_view whole, as_require, as_skipped;
  };
  constexpr std::string_view kDecodes = "decodes";
  const Case cases[] = {
      {"n_structure_100000_opening_arrays.json",
       "recursion limit exceeded at line 1 column 128",
       "recursion limit exceeded at line 1 column 138",
       // The skipped value meets the comma of the wrapping.
       "expected value at line 1 column 100006"},
      {"i_structure_500_nested_arrays.json",
       "recursion limit exceeded at line 1 column 128",
       "recursion limit exceeded at line 1 column 138", kDecodes},
      {"n_structure_open_array_object.json",
       // [{"": repeated: the 128th level is the "{" of the 64th group.
       "recursion limit exceeded at line 1 column 317",
       "recursion limit exceeded at line 1 column 327",
       "expected value at line 2 column 1"},
      {"i_string_1st_surrogate_but_2nd_missing.json",
       "unexpected end of hex escape at line 1 column 9",
       "unexpected end of hex escape at line 1 column 20", kDecodes},
      {"i_object_key_lone_2nd_surrogate.json",
       "lone leading surrogate in hex escape at line 1 column 8",
       "lone leading surrogate in hex escape at line 1 column 19", kDecodes},
      {"i_number_huge_exp.json",
       // The exponent 00669999999... leaves 32 bits at its 12th digit.
       "number out of range at line 1 column 17",
       "number out of range at line 1 column 28", kDecodes},
      {"i_number_real_underflow.json",
       "invalid length 1, expected struct ComposerModules with 2 elements at "
       "line 1 column 15",
       kDecodes, kDecodes},
      {"n_number_real_without_fractional_part.json",
       "invalid number at line 1 column 4",
       "invalid number at line 1 column 15",
       "invalid number at line 1 column 9"},
      {"n_structure_UTF8_BOM_no_data.json", "expected value at line 1 column 1",
       "expected value at line 1 column 12",
       "expected value at line 1 column 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(
        std::string(TABRAKE_JSONTESTSUITE_DIR) + "/" + std::string(c.file),
        std::ios::binary);
    ASSERT_TRUE(in) << "missing from the suite";
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    const std::string forms[] = {
        text,
        R"({"require":)" + text + R"(,"require-dev":{}})",
        R"({"x":)" + text + R"(,"require":{},"require-dev":{}})",
    };
    const std::string_view expected[] = {c.whole, c.as_require, c.as_skipped};
    for (int i = 0; i < 3; ++i) {
      Result<ComposerModules> record = decode_manifest(forms[i]);
      EXPECT_EQ(record ? std::string(kDecodes) : record.error().message,
                expected[i])
          << "form " << i;
    }
  }
}

}  // namespace
}  // namespace tabrake
