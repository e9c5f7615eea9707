/*
 * Tests indexed_repositories, index_key and refresh_manifest on manifests decoded from literal
 * JSON. The tests check which entries are kept, how packagist.org is turned off, that the key
 * ignores order but not the flags, and that the refresh manifest carries the project's
 * repositories and nothing else of the manifest.
 */
#include "composer/names_index_repositories.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composer/json_document.h"

namespace tabrake {
namespace {

using Urls = std::vector<std::string>;

IndexedRepositories repositories_of(std::string_view manifest,
                                    std::string_view global = "") {
  // A failed decode, such as that of the default empty global text, passes null, which
  // indexed_repositories reads as no file.
  Result<JsonDocument> project = decode_document(std::string(manifest));
  Result<JsonDocument> config = decode_document(std::string(global));
  return indexed_repositories(project ? &project->value : nullptr,
                              config ? &config->value : nullptr);
}

// In "a list", only the two composer entries stay, in text order; vcs, path, artifact and package
// entries are dropped whatever their URLs hold. Of the eleven entries in "other schemes and
// bytes", only the upper-case scheme survives. The file and ssh schemes, a bare scheme, a space,
// quote, backslash or newline, the type "Composer", a numeric url and a missing url are each
// dropped.
TEST(IndexedRepositories, TakesComposerRepositoriesOnly) {
  struct Case {
    std::string_view what, manifest;
    Urls urls;
    bool packagist;
  };
  const Case kCases[] = {
      {"none", "{}", {}, true},
      {"a list",
       R"({"repositories":[{"type":"composer","url":"https://r.example"},
          {"type":"vcs","url":"ext::sh -c touch% /tmp/pwned"},
          {"type":"path","url":"../x"},{"type":"artifact","url":"a/"},
          {"type":"package","package":{"name":"a/b","version":"1"}},
          {"type":"composer","url":"http://127.0.0.1:8000/"}]})",
       {"https://r.example", "http://127.0.0.1:8000/"},
       true},
      {"other schemes and bytes",
       R"({"repositories":[{"type":"composer","url":"file:///srv/r"},
          {"type":"composer","url":"ssh://r"},{"type":"composer","url":"https://"},
          {"type":"composer","url":"https://a b"},{"type":"composer","url":"https://a\"b"},
          {"type":"composer","url":"https://a\\b"},{"type":"composer","url":"https://a\nb"},
          {"type":"composer","url":"HTTPS://R.example"},{"type":"Composer","url":"https://t"},
          {"type":"composer","url":1},{"type":"composer"}]})",
       {"HTTPS://R.example"},
       true},
      {"packagist turned off in a list",
       R"({"repositories":[{"packagist.org":false}]})",
       {},
       false},
      {"packagist turned off by name",
       R"({"repositories":{"packagist":false,
          "mine":{"type":"composer","url":"https://m"}}})",
       {"https://m"},
       false},
      {"packagist.org named as a composer repository",
       R"({"repositories":[{"type":"composer","url":"https://repo.packagist.org"}]})",
       {"https://repo.packagist.org"},
       false},
      {"a host that only ends like packagist.org",
       R"({"repositories":[{"type":"composer","url":"https://notpackagist.org/"}]})",
       {"https://notpackagist.org/"},
       true},
      {"repeated",
       R"({"repositories":[{"type":"composer","url":"https://r"},
          {"type":"composer","url":"https://r"}]})",
       {"https://r"},
       true},
      {"not an object", R"({"repositories":"https://r"})", {}, true},
  };
  // No case passes a global config, so global_urls must stay empty every time.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const IndexedRepositories found = repositories_of(c.manifest);
    EXPECT_EQ(found.project_urls, c.urls);
    EXPECT_EQ(found.packagist, c.packagist);
    EXPECT_TRUE(found.global_urls.empty());
  }
}

// A global disable turns packagist off but leaves project_disables_packagist false, so it never
// reaches the refresh manifest.
TEST(IndexedRepositories, GlobalConfigMergesIntoTheKey) {
  const std::string_view manifest =
      R"({"repositories":[{"type":"composer","url":"https://p"}]})";
  const IndexedRepositories alone = repositories_of(manifest);
  const IndexedRepositories merged = repositories_of(
      manifest, R"({"repositories":[{"type":"composer","url":"https://g"},
                    {"packagist.org":false}]})");
  EXPECT_EQ(merged.global_urls, Urls{"https://g"});
  EXPECT_FALSE(merged.packagist);
  EXPECT_FALSE(merged.project_disables_packagist);
  EXPECT_NE(index_key(alone), index_key(merged));
  // The global config's repositories are Composer's to read: the refresh
  // manifest holds only the project's.
  EXPECT_EQ(
      refresh_manifest(merged),
      "{\"repositories\":[{\"type\":\"composer\",\"url\":\"https://p\"}]}\n");
}

TEST(IndexedRepositories, KeyIsStableAndOrderFree) {
  const IndexedRepositories one = repositories_of(
      R"({"repositories":[{"type":"composer","url":"https://a"},
          {"type":"composer","url":"https://b"}]})");
  const IndexedRepositories swapped = repositories_of(
      R"({"repositories":[{"type":"composer","url":"https://b"},
          {"type":"composer","url":"https://a"},{"type":"vcs","url":"x"}]})");
  EXPECT_EQ(index_key(one), index_key(swapped));
  // Fixed by the hash, not by this build: an index stays found across
  // versions and machines. FNV-1a 64 of "packagist.org\nhttps\n".
  EXPECT_EQ(index_key(repositories_of("{}")), "8c311273123366df");
  const IndexedRepositories off =
      repositories_of(R"({"repositories":[{"packagist.org":false}]})");
  const IndexedRepositories http =
      repositories_of(R"({"config":{"secure-http":false}})");
  // Each flag alone changes the key text, from "packagist.org" to "no packagist.org", or from
  // "https" to "http".
  EXPECT_NE(index_key(repositories_of("{}")), index_key(off));
  EXPECT_NE(index_key(repositories_of("{}")), index_key(http));
  EXPECT_EQ(index_key(one).size(), 16U);
}

// Only the composer URL, the packagist disable and secure-http false come through. The name, the
// vcs entry, cache-dir, allow-plugins, scripts and require are not written.
TEST(IndexedRepositories, RefreshManifestHoldsOnlyTheRepositories) {
  const IndexedRepositories found = repositories_of(R"({
    "name": "evil/project",
    "repositories": [{"type":"composer","url":"http://127.0.0.1:8000"},
                     {"type":"vcs","url":"ext::sh -c touch% /tmp/pwned"},
                     {"packagist.org": false}],
    "config": {"secure-http": false, "cache-dir": "/tmp/elsewhere",
               "allow-plugins": true},
    "scripts": {"pre-command-run": "touch /tmp/pwned"},
    "require": {"evil/plugin": "*"}})");
  EXPECT_EQ(refresh_manifest(found),
            "{\"repositories\":[{\"type\":\"composer\",\"url\":"
            "\"http://127.0.0.1:8000\"},{\"packagist.org\":false}],"
            "\"config\":{\"secure-http\":false}}\n");
  // With nothing found, the list is empty and no config object is written.
  EXPECT_EQ(refresh_manifest(repositories_of("{}")), "{\"repositories\":[]}\n");
  // What it writes is JSON.
  EXPECT_TRUE(decode_document(refresh_manifest(found)));
}

}  // namespace
}  // namespace tabrake
