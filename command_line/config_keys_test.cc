/*
 * Tests config_setting_keys against JSON fixtures decoded in place. It checks that the keys come
 * out sorted and unique, and that with no files only Composer's defaults,
 * "repositories.packagist.org" and the package properties appear. It also checks how the project,
 * global and auth files add keys with and without --unset, which repositories stand in for
 * packagist.org, and that files of an unexpected shape add no settings. beyond_defaults removes
 * the keys every run yields, so each expectation lists only what the files add. A last test checks
 * that the document reader accepts only a whole JSON text.
 */
#include "command_line/config_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "command_line/option_values.h"
#include "composer/json_document.h"

namespace tabrake {
namespace {

// Expects `text` to decode; the streamed message is evaluated only when the expectation fails, so
// error() is read only after a failed decode.
JsonDocument decoded(std::string text) {
  Result<JsonDocument> document = decode_document(std::move(text));
  EXPECT_TRUE(document.has_value()) << document.error().message;
  return std::move(*document);
}

// The keys of `keys` that are not in Composer's defaults, the repository
// "packagist.org" or the package properties; joined by spaces.
std::string beyond_defaults(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) {
    const auto defaults = default_setting_keys();
    const auto properties = package_properties();
    // A key is dropped when it is a fixed default setting, a package property or the default
    // repository, so "" means the files added nothing; kept keys stay in input order, which is
    // sorted.
    if (std::find(defaults.begin(), defaults.end(), key) != defaults.end() ||
        std::find(properties.begin(), properties.end(), key) !=
            properties.end() ||
        key == "repositories.packagist.org") {
      continue;
    }
    if (!out.empty()) out += ' ';
    out += key;
  }
  return out;
}

bool has(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// With every source null the keys must still be sorted with no adjacent repeats (so unique), and
// under --unset nothing is offered, since no file sets anything.
TEST(ConfigKeys, DefaultsWithoutAnyFile) {
  const std::vector<std::string> keys = config_setting_keys({});
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  for (std::string_view key :
       {"home", "vendor-dir", "allow-plugins", "repositories.packagist.org",
        "name", "extra", "minimum-stability"}) {
    EXPECT_TRUE(has(keys, key)) << key;
  }
  EXPECT_EQ(beyond_defaults(keys), "");
  EXPECT_EQ(config_setting_keys({.unset = true}), std::vector<std::string>{});
}

// The project of Composer's own answer (checked with `composer _complete`
// against Composer 2.5.5): settings below objects, named and listed
// repositories, packagist disabled, package properties with members.
TEST(ConfigKeys, TheProjectsGlobalAndAuthKeys) {
  // The third repository entry disables packagist.org, so the two vcs entries take indexes 0 and 1
  // and no "repositories.2" is expected; "extra.numbered", whose keys are "0" and "1", is expected
  // without members, like the list.
  const JsonDocument project = decoded(R"({
    "name": "a/b",
    "config": {"allow-plugins": {"x/y": true}, "platform": {"php": "8.1"},
               "preferred-install": {"x/*": "source"},
               "github-domains": ["example.com"]},
    "repositories": [{"type": "vcs", "url": "a"}, {"type": "vcs", "url": "b"},
                     {"packagist.org": false}],
    "extra": {"k": {"z": 1}, "list": [1, 2], "numbered": {"0": 1, "1": 2}}
  })");
  // The global platform's "ext-x" must vanish under the project's platform, while its plugin and
  // its named repository "private" add keys; "sort-packages" is a default and so adds none.
  const JsonDocument global = decoded(R"({
    "config": {"allow-plugins": {"g/plugin": true}, "platform": {"ext-x": "1"},
               "sort-packages": true},
    "repositories": {"private": {"type": "composer", "url": "https://p"}}
  })");
  const JsonDocument global_auth =
      decoded(R"({"github-oauth": {"github.com": "t"}})");
  const JsonDocument project_auth =
      decoded(R"({"http-basic": {"repo.example": {"username": "u",
                                                   "password": "p"}}})");
  // Positional order: global config, global auth, file, file auth, unset.
  ConfigKeySources sources{&global.value, &global_auth.value, &project.value,
                           &project_auth.value, false};
  // The project's platform replaces the global one; allow-plugins and the
  // credentials are merged; the listed repositories take indexes.
  EXPECT_EQ(beyond_defaults(config_setting_keys(sources)),
            "allow-plugins.g/plugin allow-plugins.x/y extra.k extra.k.z "
            "extra.list extra.numbered github-oauth.github.com "
            "http-basic.repo.example http-basic.repo.example.password "
            "http-basic.repo.example.username platform.php preferred-install.* "
            "preferred-install.x/* "
            "repositories.0 repositories.1 repositories.private");
  EXPECT_FALSE(has(config_setting_keys(sources), "repositories.packagist.org"));

  // Under --unset the global plugin, "github-oauth" and "repositories.private" drop out, while the
  // file's own parents ("allow-plugins", "platform", "repositories") and properties ("name",
  // "extra") are now listed, because beyond_defaults is not applied here.
  sources.unset = true;
  EXPECT_EQ(
      [&] {
        std::string out;
        for (const std::string& key : config_setting_keys(sources)) {
          out += key + ' ';
        }
        return out;
      }(),
      "allow-plugins allow-plugins.x/y extra extra.k extra.k.z extra.list "
      "extra.numbered github-domains http-basic http-basic.repo.example "
      "http-basic.repo.example.password http-basic.repo.example.username name "
      "platform platform.php "
      "preferred-install preferred-install.x/* repositories repositories.0 "
      "repositories.1 ");
}

TEST(ConfigKeys, GlobalOnlyAndPackagistRedefined) {
  const JsonDocument global = decoded(R"({
    "config": {"platform": {"php": "8.2"}},
    "repositories": [{"type": "composer", "url": "https://mirror.packagist.org/"}]
  })");
  // The one document serves as global config and as `file`; its single listed repository, seen in
  // both, is expected under two indexes, 0 and 1.
  const ConfigKeySources sources{&global.value, nullptr, &global.value, nullptr,
                                 false};
  const std::vector<std::string> keys = config_setting_keys(sources);
  // Read twice, as Composer reads the global file twice under --global.
  EXPECT_EQ(beyond_defaults(keys),
            "platform.php repositories.0 repositories.1");
  EXPECT_FALSE(has(keys, "repositories.packagist.org"));

  // Only a Composer repository at packagist.org or one of its subdomains
  // stands in for it.
  for (const char* url :
       {"https://evilpackagist.org", "https://packagist.org:8/",
        "ftp://packagist.org", "https://packagist.org.evil"}) {
    // Each URL has a look-alike host, a port, another scheme or an extra suffix, and each leaves
    // "repositories.packagist.org" in the keys.
    const JsonDocument other = decoded(
        std::string(R"({"repositories": [{"type": "composer", "url": ")") +
        url + R"("}]})");
    EXPECT_TRUE(has(config_setting_keys({.file = &other.value}),
                    "repositories.packagist.org"))
        << url;
  }
}

// The top level is not an object, "config" is not an object, "repositories" is a string, or the
// list's entries are not objects.
TEST(ConfigKeys, FilesOfTheWrongShapeAddNothing) {
  for (const char* text : {"[]", "null", "\"config\"", R"({"config": []})",
                           R"({"config": 1, "repositories": "x"})",
                           R"({"repositories": [false, 1, "x"]})"}) {
    const JsonDocument file = decoded(text);
    const ConfigKeySources sources{&file.value, nullptr, &file.value, nullptr,
                                   false};
    const std::string extra = beyond_defaults(config_setting_keys(sources));
    // Keys under "repositories." are tolerated, such as indexes given to a list's entries, but no
    // setting may appear.
    EXPECT_TRUE(extra.empty() || extra.starts_with("repositories."))
        << text << ": " << extra;
  }
}

TEST(JsonDocument, WholeTextOrNothing) {
  EXPECT_TRUE(decode_document(" {\"a\": [1, {\"b\": \"\\u00e9\"}]} \n"));
  for (const char* text : {"", "{", "{} x", "{\"a\":1,}", "[1] [2]"}) {
    EXPECT_FALSE(decode_document(text)) << text;
  }
  EXPECT_FALSE(read_json_document("/nonexistent/config.json"));
  EXPECT_FALSE(read_json_document("/"));
}

}  // namespace
}  // namespace tabrake
