/*
 * Tests the reading of Composer's metadata cache at two levels. metadata_versions runs on single
 * texts, each case naming a shape and its expected pretty=order pairs, and a count bound is
 * checked. cached_versions runs over a temporary cache of three repository folders, which also
 * covers the file size limit and refused names.
 */
#include "composer/cached_versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

// Joins the versions as pretty=normalized with single spaces, so each case compares one string; no
// versions give the empty string.
std::string pretty_list(const std::vector<PackageVersion>& versions) {
  std::string out;
  for (const PackageVersion& v : versions) {
    if (!out.empty()) out += ' ';
    out += v.pretty;
    out += '=';
    out += v.normalized;
  }
  return out;
}

// In the crafted case, 1, "x" and null are not objects and are skipped, and a numeric version
// gives no pretty text. A line feed, a space or "$(" fails the allowed bytes, and the tab given as
// normalized version falls back to the pretty one.
TEST(CachedVersions, ReadsMetadataShapes) {
  struct Case {
    std::string_view what, text, want;
  };
  // Traced for the first case: entry two replaces both fields, and entry three changes only
  // version, so v0.9.0 keeps 1.0.0.0. Entry four unsets the normalized one, so the order falls
  // back to v0.9.0. Entry five unsets version, leaving no pretty text and no fifth pair. The mark
  // may follow the list, since the expansion runs after the whole walk.
  constexpr Case kCases[] = {
      {"minified: each entry changes what it names",
       R"({"minified": "composer/2.0", "packages": {"a/b": [
           {"name": "a/b", "version": "v2.0.0", "version_normalized": "2.0.0.0"},
           {"version": "v1.0.0", "version_normalized": "1.0.0.0"},
           {"version": "v0.9.0"},
           {"version_normalized": "__unset"},
           {"version": "__unset"}]}})",
       "v2.0.0=2.0.0.0 v1.0.0=1.0.0.0 v0.9.0=1.0.0.0 v0.9.0=v0.9.0"},
      {"minified as Packagist writes it: the mark after the list",
       R"({"packages": {"a/b": [{"version": "2.0", "version_normalized": "2.0.0.0"},
                                {"version": "1.0"}]}, "minified": "composer/2.0"})",
       "2.0=2.0.0.0 1.0=2.0.0.0"},
      {"another mark: not expanded",
       R"({"packages": {"a/b": [{"version": "2.0", "version_normalized": "2.0.0.0"},
                                {"version": "1.0"}]}, "minified": "composer/3.0"})",
       "2.0=2.0.0.0 1.0=1.0"},
      {"a repeated list: the last one",
       R"({"packages": {"a/b": [{"version": "1.0"}], "a/b": [{"version": "2.0"}]}})",
       "2.0=2.0"},
      {"not minified: each entry alone",
       R"({"packages": {"a/b": [{"version": "1.0", "version_normalized": "1.0.0.0"},
                                {"version_normalized": "2.0.0.0"}]}})",
       "1.0=1.0.0.0"},
      {"Composer 1: an object keyed by version",
       R"({"packages": {"a/b": {"1.0": {"version_normalized": "1.0.0.0"},
                                "dev-x": {"version": "dev-x"}}}})",
       "1.0=1.0.0.0 dev-x=dev-x"},
      {"another package's list is not this one's",
       R"({"packages": {"a/c": [{"version": "1.0"}]}})", ""},
      {"crafted: odd values and bytes no shell may see",
       R"j({"packages": {"a/b": [1, "x", null, {"version": 5},
           {"version": "1.0\n2.0"}, {"version": "1 2"}, {"version": "$(x)"},
           {"version": "1.0", "version_normalized": "\t"},
           {"version": "1.0-beta+b/c@dev"}]}})j",
       "1.0=1.0 1.0-beta+b/c@dev=1.0-beta+b/c@dev"},
      {"packages is not an object", R"({"packages": [1]})", ""},
      {"broken JSON", R"({"packages": {"a/b": [{"version": "1.0"})", ""},
      {"no JSON at all", "\x01", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pretty_list(metadata_versions(std::string(c.text), "a/b")),
              c.want);
  }
}

TEST(CachedVersions, BoundedCount) {
  std::string text = R"({"packages": {"a/b": [)";
  for (int i = 0; i < 100; ++i) {
    if (i > 0) text += ',';
    text += R"({"version": "1.)";
    text += std::to_string(i);
    text += R"("})";
  }
  text += "]}}";
  // Of the 100 entries only the first 7 are opened; the walker skips the rest whole.
  EXPECT_EQ(metadata_versions(text, "a/b", 7).size(), 7U);
}

// The cache's files for one package in every repository folder, in
// Composer's order, the require constraints of the newest stable first.
TEST(CachedVersions, FromTheCacheFolders) {
  test_util::TempDir dir;
  const std::string repo = dir.path() + "/repo/";
  for (const char* folder : {"one", "two", "three"}) {
    test_util::make_dirs(repo + folder);
  }
  test_util::write_file(
      repo + "one/provider-acme~jet.json",
      R"({"minified": "composer/2.0", "packages": {"acme/jet": [
      {"version": "v2.1.0-RC1", "version_normalized": "2.1.0.0-RC1"},
      {"version": "v2.0.3", "version_normalized": "2.0.3.0"},
      {"version": "v1.9.0", "version_normalized": "1.9.0.0"}]}})");
  test_util::write_file(
      repo + "one/provider-acme~jet~dev.json",
      R"({"minified": "composer/2.0", "packages": {"acme/jet": [
      {"version": "dev-main", "version_normalized": "dev-main"},
      {"version": "2.0.x-dev", "version_normalized": "2.0.9999999.9999999-dev"}]}})");
  // Folder two's Composer 1 file gives v2.0.3 from its key alone, its entry being empty.
  test_util::write_file(repo + "two/provider-acme$jet.json",
                        R"({"packages": {"acme/jet": {"v2.0.3": {}, "v1.10.0":
      {"version": "v1.10.0", "version_normalized": "1.10.0.0"}}}})");
  // A file far larger than any package's metadata gives nothing.
  test_util::write_file(
      repo + "three/provider-acme~jet.json",
      R"({"packages": {"acme/jet": [{"version": "9.0.0"}]}})" +
          std::string(kMostMetadataBytes, ' '));
  // The newest stable release is v2.0.3, so its constraints ^2.0 and ~2.0.3 lead, and v2.0.3
  // appears once though two folders give it.
  const std::vector<std::string> want = {"^2.0",      "~2.0.3",  "v2.1.0-RC1",
                                         "v2.0.3",    "v1.10.0", "v1.9.0",
                                         "2.0.x-dev", "dev-main"};
  EXPECT_EQ(cached_versions(dir.path(), "acme/jet"), want);
  // No provider file names acme/none, so nothing is found.
  EXPECT_TRUE(cached_versions(dir.path(), "acme/none").empty());
  // "../acme" fails is_package_name, so no folder is opened.
  EXPECT_TRUE(cached_versions(dir.path(), "../acme").empty());
  // A cache folder that does not exist has no repo/ to open, so the list is empty.
  EXPECT_TRUE(cached_versions(dir.path() + "/missing", "acme/jet").empty());
}

}  // namespace
}  // namespace tabrake
