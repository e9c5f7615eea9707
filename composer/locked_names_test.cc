#include "composer/locked_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/read_file.h"
#include "tests/test_util.h"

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
      // Repeats where one of them has escapes to resolve.
      {R"({"packages": [{"name": "a/b", "n\u0061me": "c/d"},
           {"name": "e/f", "name": "g\/h"}, {"name": "i\/j", "name": "k/l"},
           {"package": "m/n", "p\u0061ckage": 1}]})",
       "c/d g/h k/l"},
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
      {R"({"packages": [{"name": "a/b"}])",
       "Error: EOF while parsing an object"},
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
      {R"({"packages": [{"name": "a/b", "n\udc00": 1}]})",
       "Error: lone leading surrogate in hex escape"},
      {"{\"packages\": [{\"name\": \"a/b\", \"x\": \"\t\"}]}",
       "Error: control character (\\u0000-\\u001F) found while parsing a "
       "string"},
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

// Past the most packages a list gives, the elements are still read as
// JSON: a broken one still fails the whole lock. Each list has its own
// count, and a repeated list starts it again.
TEST(LockedNames, EachListGivesAtMostTheBudget) {
  std::string packages;
  for (std::size_t i = 0; i <= kMostListedPackages; ++i) {
    packages += R"({"name": "v/p)" + std::to_string(i) + R"("},)";
  }
  const std::string text = R"({"packages": [)" + packages +
                           R"({"name": "v/last"}], "packages-dev": [)" +
                           packages + R"({"name": "v/dev"}]})";
  Result<std::vector<std::string>> names = read_locked_names(text);
  ASSERT_TRUE(names.has_value());
  ASSERT_EQ(names->size(), 2 * kMostListedPackages);
  EXPECT_EQ((*names)[kMostListedPackages - 1],
            "v/p" + std::to_string(kMostListedPackages - 1));
  EXPECT_EQ((*names)[kMostListedPackages], "v/p0");
  std::string broken = text;
  broken.insert(broken.rfind("{\"name\": \"v/dev\"}"), "{\"name\": tru},");
  EXPECT_EQ(shown(read_locked_names(broken)), "Error: expected ident");
  const std::string repeated =
      R"({"packages": [)" + packages +
      R"({"name": "v/last"}], "packages": [{"name": "v/again"}]})";
  EXPECT_EQ(shown(read_locked_names(repeated)), "v/again");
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
      {R"({"packages": [{"name": "a/b"}])",
       "Error: EOF while parsing an object"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(read_installed_names(c.text)), c.names);
  }
}

// A file read in pieces through a small buffer gives what its text read
// whole gives, with every boundary between pieces falling inside each kind
// of token, escape and UTF-8 sequence, and the same failure.
TEST(LockedNamesFile, PiecesGiveWhatTheWholeTextGives) {
  constexpr std::string_view kTexts[] = {
      R"({"packages": [{"name": "a/b"}, {"name": "c/d"}],
          "packages-dev": [{"name": "e/f"}]})",
      R"({"_readme": ["x"], "packages": [{"version": 1.25e-3, "n": -0,
          "name": "a/b", "t": true, "f": false, "z": null, "d": 12345678,
          "extra": [[[{}]]], "e": "\"\/\b\f\n\r\t\u00e9\ud83d\ude00"}],
          "packages": [{"name": "x/y", "name": "z\u00e9/w"}]}  )",
      // clang-format off
      "{\"packages\": [{\"name\": \"\xC3\xA9\xE2\x82\xAC/\xF0\x9F\x98\x80\"}]}\n",
      // clang-format on
      R"([{"package": "a\/b", "version": "1.0"}, {"name": "n/o"}])",
      R"({"packages": [{"name": "a/b", "n\u0061me": "c/d"}, {"name": "e/f",
          "name": "g\/h", "x": [1, {"name": 2}]}, {"name": 0.5e1}, {}]})",
      R"({"packages": [{"name": "a/b"}]} x)",
      R"({"packages": [{"name": "a/b"}], "x": 12.})",
      R"({"packages": [{"name": "a/b"}], "x": 0123})",
      R"({"packages": [{"name": "a/b"}], "x": [-7.25E+12, -0]})",
      R"({"packages": [{"name": "a/b"}], "x": -01})",
      R"({"packages": [{"name": "a/b"}], "x": 12e+x})",
      R"({"packages": [{"name": "a/b", "v": 1.x}]})",
      R"({"packages": [{"name": "a/b"}], "x": tru})",
      R"({"packages": [{"name": "a/b"}], "x": "\u12G4"})",
      R"({"packages": [{"name": "\ud800"}]})",
      R"({"packages": [{"name": "a/b"}],)",
      "{\"packages\": [{\"name\": \"a\0b\"}]}"sv,
      "{\"packages\": [{\"name\": \"a/b\"}]}\0\0\0\0\0"sv,
      // Not UTF-8: a lone continuation byte, a cut sequence at the end,
      // and bytes after a place where the text already fails.
      "{\"packages\": [{\"name\": \"a\x80\"}]}",
      "{\"packages\": [{\"name\": \"a/b\"}]} \xE2\x82",
      "{\"packages\": x, \"y\": \"\xFF\"}",
      "{\"packages\": x, \"y\": \"\xFF\0\"}"sv,
      "",
      "   ",
      "[]",
      "1",
      "-",
  };
  test_util::TempDir dir;
  const std::string path = dir.path() + "/composer.lock";
  for (const std::string_view text : kTexts) {
    SCOPED_TRACE(text);
    test_util::write_file(path, text);
    Result<std::string> whole = read_manifest(path.c_str());
    const std::string expected = whole ? shown(read_locked_names(*whole))
                                       : shown(std::unexpected(whole.error()));
    const std::string expected_installed =
        whole ? shown(read_installed_names(*whole))
              : shown(std::unexpected(whole.error()));
    for (std::size_t size = 1; size <= text.size() + 1; ++size) {
      SCOPED_TRACE(size);
      EXPECT_EQ(shown(read_locked_names_file(path.c_str(), size)), expected);
      EXPECT_EQ(shown(read_installed_names_file(path.c_str(), size)),
                expected_installed);
    }
    EXPECT_EQ(shown(read_locked_names_file(path.c_str())), expected);
  }
}

TEST(LockedNamesFile, FilesThatAreNotRead) {
  test_util::TempDir dir;
  EXPECT_EQ(shown(read_locked_names_file(dir.path().c_str())),
            "Error: " + std::string(kComposerFileNotFound));
  const std::string missing = dir.path() + "/composer.lock";
  EXPECT_EQ(shown(read_locked_names_file(missing.c_str())),
            "Error: No such file or directory (os error 2)");
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(shown(read_installed_names_file(fifo.c_str())),
            "Error: " + std::string(kComposerFileNotFound));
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
    // Read in pieces, with the buffer's default size and with one so small
    // that it grows.
    EXPECT_EQ(shown(read_locked_names_file(path.c_str())), shown(names));
    EXPECT_EQ(shown(read_locked_names_file(path.c_str(), 64)), shown(names));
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
    EXPECT_FALSE(read_locked_names_file(path.c_str()));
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
    EXPECT_EQ(shown(read_installed_names_file(path.c_str())), shown(names));
    for (const std::string& name : *names) {
      EXPECT_NE(name.find('/'), std::string::npos) << name;
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

// Versions and descriptions come with the names, from the same reading:
// plain strings and escaped ones, a member that is no string, repeats, and
// the file read through buffers of every size.
TEST(LockedPackages, VersionAndDescriptionWithTheName) {
  constexpr std::string_view kText = R"({"packages": [
      {"name": "a/b", "version": "v1.0", "description": "Plain", "x": [1]},
      {"description": "Tab\there \u00e9", "name": "c\/d", "version": "2"},
      {"name": "e/f", "version": 3, "description": null},
      {"name": "g/h", "description": "old", "description": "new"},
      {"version": "1", "description": "no name"}],
    "packages-dev": [{"package": "i/j", "version": "dev-main"}]})";
  const auto packages_shown =
      [](const Result<std::vector<LockedPackage>>& packages) {
        if (!packages) return "Error: " + packages.error().message;
        std::string out;
        for (const LockedPackage& package : *packages) {
          out += package.name + "|" + package.version + "|" +
                 package.description + ";";
        }
        return out;
      };
  const std::string want =
      "a/b|v1.0|Plain;c/d|2|Tab\there \xC3\xA9;e/f||;g/h||new;i/j|dev-main|;";
  EXPECT_EQ(packages_shown(read_locked_packages(kText)), want);
  test_util::TempDir dir;
  const std::string path = dir.path() + "/composer.lock";
  test_util::write_file(path, kText);
  for (std::size_t size = 1; size <= kText.size() + 1; ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(packages_shown(read_locked_packages_file(path.c_str(), size)),
              want);
  }
  EXPECT_EQ(packages_shown(read_locked_packages("{")).substr(0, 6), "Error:");
}

// Strings longer than any a reading takes whole are read through: a member
// name that long matches none, a package name names nothing, a
// description gives its first bytes as far as they decode (an escape
// that the cut splits is dropped). Read whole or in pieces, the same;
// and a fault past the cut still fails the lock.
TEST(LockedPackages, LongStringsAreReadThrough) {
  std::string escaped;
  for (int i = 0; i < 1000; ++i) escaped += "\\u00e9";
  const std::string text = R"({")" + std::string(10000, 'k') +
                           R"(": 1, "packages": [
      {"name": "a/b", ")" + std::string(10000, 'q') +
                           R"(": 2, "version": "1.0", "description": ")" +
                           escaped + R"("},
      {"name": ")" + std::string(5000, 'n') +
                           R"(/x", "package": "p/q", "version": ")" +
                           std::string(5000, '9') + R"("}]})";
  std::string e_acute;
  for (int i = 0; i < 682; ++i) e_acute += "\xC3\xA9";
  const auto shown_packages =
      [](const Result<std::vector<LockedPackage>>& packages) {
        if (!packages) return "Error: " + packages.error().message;
        std::string out;
        for (const LockedPackage& package : *packages) {
          out += package.name + "|" + std::to_string(package.version.size()) +
                 "|" + package.description + ";";
        }
        return out;
      };
  const std::string want = "a/b|3|" + e_acute + ";p/q|4096|;";
  EXPECT_EQ(shown_packages(read_locked_packages(text)), want);
  std::string broken = text;
  broken.insert(broken.find("\"},"), "\\q");
  const std::string broken_whole = shown_packages(read_locked_packages(broken));
  EXPECT_EQ(broken_whole.substr(0, 6), "Error:");
  test_util::TempDir dir;
  const std::string path = dir.path() + "/composer.lock";
  for (const std::size_t size : {64, 1000, 4097, 65536}) {
    SCOPED_TRACE(size);
    test_util::write_file(path, text);
    EXPECT_EQ(shown_packages(read_locked_packages_file(path.c_str(), size)),
              want);
    test_util::write_file(path, broken);
    EXPECT_EQ(shown_packages(read_locked_packages_file(path.c_str(), size)),
              broken_whole);
  }
}

}  // namespace
}  // namespace tabrake
