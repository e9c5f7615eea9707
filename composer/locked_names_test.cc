#include "composer/locked_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "composer/read_file.h"

namespace tabrake {
namespace {

using std::string_view_literals::operator""sv;

// The outcome as one text: the names joined by spaces, or "Error: " and the
// message.
std::string shown(const Result<std::vector<std::string>>& names) {
  if (!names) return "Error: " + names.error().message;
  std::string out;
  for (const std::string& name : *names) {
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

struct Case {
  std::string_view text, names;
};

TEST(LockedNames, NamesOfBothLists) {
  constexpr Case kCases[] = {
      {R"({"packages": [{"name": "a/b"}, {"name": "c/d"}],
           "packages-dev": [{"name": "e/f"}]})",
       "a/b c/d e/f"},
      // Text order within each list, "packages" first wherever it stands.
      {R"({"packages-dev": [{"name": "z/z"}], "packages": [{"name": "y/y"},
           {"name": "a/a"}]})",
       "y/y a/a z/z"},
      {R"({"_readme": ["x"], "content-hash": "0", "packages": [
           {"version": "1.0", "name": "a/b", "require": {"php": ">=8"},
            "autoload": {"psr-4": {"A\\": "src/"}}, "extra": [[[{}]]]}],
           "aliases": [], "platform": {}})",
       "a/b"},
      {R"({})", ""},
      {R"({"packages": [], "packages-dev": []})", ""},
      // Escapes in member names and values are resolved.
      {R"({"p\u0061ckages": [{"n\u0061me": "a\/b\u00e9"}]})", "a/b\xC3\xA9"},
      // A repeated member counts once, with its last value.
      {R"({"packages": [{"name": "old/one"}], "packages": [{"name": "x/y"}]})",
       "x/y"},
      {R"({"packages": [{"name": "a/b", "name": "c/d"}]})", "c/d"},
      {R"({"packages": [{"name": "a/b", "name": 5}]})", ""},
      // Elements and names of other kinds name nothing.
      {R"({"packages": [1, "a/b", null, [{"name": "n/o"}], {"name": {}},
           {"name": "ok/ok"}]})",
       "ok/ok"},
      {R"({"packages": {"name": "a/b"}, "packages-dev": "c/d"})", ""},
      // Composer before 1.0 locked a top-level list.
      {R"([{"package": "a\/b", "version": "1.0"}, {"name": "n/o"},
           {"package": "c/d", "name": "e/f"}])",
       "a/b n/o e/f"},
      {R"({"hash": "0", "packages": [{"package": "a/b"}]})", "a/b"},
      {"[]", ""},
      // Nested "packages" and "name" are not the lists' own.
      {R"({"extra": {"packages": [{"name": "n/o"}]}, "packages": [
           {"require": {"name": "n/o"}, "name": "a/b"}]})",
       "a/b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(read_locked_names(c.text)), c.names);
  }
}

TEST(LockedNames, BrokenTextYieldsNoNames) {
  constexpr Case kCases[] = {
      {"", "Error: EOF while parsing a value"},
      {R"("packages")", "Error: expected an object or array"},
      {"[] []", "Error: trailing characters"},
      {R"({"packages": [{"name": "a/b"}]} x)", "Error: trailing characters"},
      {R"({"packages": [{"name": "a/b"}])", "Error: EOF while parsing an object"},
      {R"({"packages": [{"name": "a/b"},]})", "Error: expected value"},
      {R"({"packages": [{"name": "a/b"}], "x": tru})", "Error: expected ident"},
      // A merge conflict left in the file.
      {"{\"packages\": [\n<<<<<<< HEAD\n{\"name\": \"a/b\"}\n=======\n"
       "{\"name\": \"a/c\"}\n>>>>>>> theirs\n]}",
       "Error: expected value"},
      {"{\"packages\": [{\"name\": \"a\0b\"}]}"sv,
       "Error: control character (\\u0000-\\u001F) found while parsing a "
       "string"},
      {R"({"packages": [{"name": "\ud800"}]})",
       "Error: unexpected end of hex escape"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(read_locked_names(c.text)), c.names);
  }
}

TEST(LockedNames, DeepNestingIsSkippedWithoutRecursion) {
  const std::size_t kDepth = 1000000;
  std::string text = R"({"packages": [{"extra": )";
  text.append(kDepth, '[');
  text.append(kDepth, ']');
  text += R"(, "name": "a/b"}], "x": )";
  text.append(kDepth, '[');
  EXPECT_EQ(shown(read_locked_names(text)), "Error: EOF while parsing a list");
  text.resize(text.size() - kDepth);
  text += "0}";
  EXPECT_EQ(shown(read_locked_names(text)), "a/b");
}

TEST(InstalledNames, BothForms) {
  constexpr Case kCases[] = {
      // Composer 2.
      {R"({"packages": [{"name": "a/b"}, {"name": "c/d"}], "dev": true,
           "dev-package-names": ["c/d"]})",
       "a/b c/d"},
      {R"({"packages-dev": [{"name": "c/d"}]})", ""},
      // Composer 1.
      {R"([{"name": "a/b"}, {"name": "c/d", "version": "1.0"}])", "a/b c/d"},
      {R"([])", ""},
      {R"("a/b")", "Error: expected an object or array"},
      {R"([{"name": "a/b"}] [])", "Error: trailing characters"},
      {R"({"packages": [{"name": "a/b"}])", "Error: EOF while parsing an object"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(read_installed_names(c.text)), c.names);
  }
}

// The directory of real lock files beside the checkout.
std::string realworld_locks() {
  // The build names this file by its absolute path.
  const std::string_view file = __FILE__;
  const std::string_view checkout = file.substr(0, file.rfind("/composer/"));
  return std::string(checkout) + "/../shared/realworld-lock";
}

// The real lock files beside the checkout: each valid one yields as many
// names as its line of SOURCES.tsv counts, the broken ones none.
TEST(LockedNames, RealWorldLocks) {
  const std::string root = realworld_locks();
  std::ifstream sources(root + "/SOURCES.tsv");
  if (!sources) GTEST_SKIP() << root << " is absent";
  // id, repo, subdir, commit, size, sha256, packages, packages-dev, ...
  std::string line;
  std::getline(sources, line);
  int projects = 0;
  while (std::getline(sources, line)) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string field; std::getline(columns, field, '\t');) {
      fields.push_back(field);
    }
    ASSERT_GE(fields.size(), 8u) << line;
    const std::string path = root + "/" + fields[0] + "/composer.lock";
    SCOPED_TRACE(path);
    Result<std::string> text = read_manifest(path.c_str());
    ASSERT_TRUE(text) << text.error().message;
    Result<std::vector<std::string>> names = read_locked_names(*text);
    ASSERT_TRUE(names) << names.error().message;
    const auto count = [](const std::string& field) {
      return field == "-" ? 0 : std::stoul(field);
    };
    EXPECT_EQ(names->size(), count(fields[6]) + count(fields[7]));
    for (const std::string& name : *names) {
      EXPECT_NE(name.find('/'), std::string::npos) << name;
    }
    ++projects;
  }
  EXPECT_GT(projects, 0);
  for (const char* project : {"901", "902", "903"}) {
    const std::string path = root + "/invalid/" + project + "/composer.lock";
    SCOPED_TRACE(path);
    Result<std::string> text = read_manifest(path.c_str());
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_FALSE(read_locked_names(*text));
  }
}

// The installed.json files that some real projects commit under vendor/:
// each yields names.
TEST(InstalledNames, RealWorldInstalled) {
  const std::string root = realworld_locks();
  std::ifstream sources(root + "/SOURCES.tsv");
  if (!sources) GTEST_SKIP() << root << " is absent";
  std::string line;
  std::getline(sources, line);
  int files = 0;
  while (std::getline(sources, line)) {
    const std::string path = root + "/" + line.substr(0, line.find('\t')) +
                             "/vendor/composer/installed.json";
    Result<std::string> text = read_manifest(path.c_str());
    if (!text) continue;
    SCOPED_TRACE(path);
    Result<std::vector<std::string>> names = read_installed_names(*text);
    ASSERT_TRUE(names) << names.error().message;
    EXPECT_FALSE(names->empty());
    for (const std::string& name : *names) {
      EXPECT_NE(name.find('/'), std::string::npos) << name;
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tabrake
