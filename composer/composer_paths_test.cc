/*
 * Checks the path rules of composer_paths.h one table case at a time. Each test builds a
 * ComposerEnvironment from "NAME=value" strings, directly or from an envp array. Where folders
 * matter, each case gets a fresh temporary directory whose path replaces every "@" in both the
 * variables and the expected paths. composer_home is called first, and its result is passed to the
 * cache, data, vendor and cache-setting functions, as the header asks of callers. An absent result
 * is compared as the text "(none)", so absent and present results share one expected column.
 */
#include "composer/composer_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;

// Every "@" of `text` becomes `root`, the test's temporary directory.
std::string at_root(std::string_view text, const std::string& root) {
  // Copies `text` one character at a time, so with root "/tmp/x" the text "@/.composer" becomes
  // "/tmp/x/.composer". There is no escape for a literal "@", so no case can contain one.
  std::string out;
  for (const char c : text) {
    if (c == '@') {
      out += root;
    } else {
      out += c;
    }
  }
  return out;
}

// Turns an absent path into "(none)", so a table column of plain text can expect either a path or
// nothing.
std::string shown(const std::optional<std::string>& path) {
  return path ? *path : "(none)";
}

// Chains manifest_path into lock_path, so each lock is derived from the manifest actually
// returned. For example, "COMPOSER= \t other.json\n" is trimmed to "other.json", which then gives
// "other.lock".
TEST(ComposerPaths, ManifestFromComposerVariable) {
  struct Case {
    std::vector<std::string> variables;
    std::string_view project_dir, manifest, lock;
  };
  const Case kCases[] = {
      {{}, "", "composer.json", "composer.lock"},
      {{}, "app", "app/composer.json", "app/composer.lock"},
      {{"COMPOSER=other.json"}, "", "other.json", "other.lock"},
      {{"COMPOSER=other.json"}, "app", "app/other.json", "app/other.lock"},
      {{"COMPOSER= \t other.json\n"}, "", "other.json", "other.lock"},
      {{"COMPOSER=/etc/x.json"}, "app", "/etc/x.json", "/etc/x.lock"},
      // PHP's false strings, and blanks only, fall back to the default.
      {{"COMPOSER="}, "", "composer.json", "composer.lock"},
      {{"COMPOSER=0"}, "", "composer.json", "composer.lock"},
      {{"COMPOSER= \x0B "}, "", "composer.json", "composer.lock"},
      // Only a final "json" extension, spelled so, is replaced.
      {{"COMPOSER=manifest"}, "", "manifest", "manifest.lock"},
      {{"COMPOSER=a.JSON"}, "", "a.JSON", "a.JSON.lock"},
      {{"COMPOSER=a.json.txt"}, "", "a.json.txt", "a.json.txt.lock"},
      {{"COMPOSER=.json"}, "", ".json", ".lock"},
      {{"COMPOSER=dir.json/file"}, "", "dir.json/file", "dir.json/file.lock"},
      // The last of a repeated variable counts, as in PHP's $_SERVER.
      {{"COMPOSER=a.json", "COMPOSER=b.json"}, "", "b.json", "b.lock"},
      // A name that only starts like the variable is another variable.
      {{"COMPOSERX=a.json"}, "", "composer.json", "composer.lock"},
  };
  for (const Case& c : kCases) {
    // The trace names the last entry because, for a repeated name, the last entry is the one that
    // counts.
    SCOPED_TRACE(c.variables.empty() ? "(none)" : c.variables.back());
    // The environment is built directly rather than through composer_environment, so /etc/xdg is
    // not looked up on the test machine.
    const ComposerEnvironment environment{c.variables, false};
    const std::string manifest = manifest_path(environment, c.project_dir);
    EXPECT_EQ(manifest, c.manifest);
    EXPECT_EQ(lock_path(manifest), c.lock);
  }
}

// Home, cache and data directories: "@" is a fresh directory, and the
// listed folders exist under it.
TEST(ComposerPaths, HomeCacheAndDataAsComposerPicksThem) {
  // `existing` lists folders, relative to the root, that are created before the lookup. The
  // expected home, cache and data paths use "@" for the root. In "an existing ~/.composer wins
  // over XDG", the home is .composer but the cache moves to .cache/composer, because
  // .composer/cache does not exist.
  struct Case {
    std::string_view what;
    std::vector<std::string_view> variables;
    bool etc_xdg;
    std::vector<std::string_view> existing;
    std::string_view home, cache, data;
  };
  // clang-format off
  const Case kCases[] = {
      {"no XDG, nothing exists", {"HOME=@"}, false, {},
       "@/.composer", "@/.composer/cache", "@/.composer"},
      {"/etc/xdg makes XDG the default", {"HOME=@"}, true, {},
       "@/.config/composer", "@/.cache/composer",
       "@/.local/share/composer"},
      {"any XDG_ variable does too", {"HOME=@", "XDG_SESSION_ID=1"}, false,
       {}, "@/.config/composer", "@/.cache/composer",
       "@/.local/share/composer"},
      {"an existing ~/.composer wins over XDG", {"HOME=@"}, true,
       {".composer"}, "@/.composer", "@/.cache/composer", "@/.composer"},
      {"its cache folder is kept", {"HOME=@"}, true,
       {".composer/cache"}, "@/.composer", "@/.composer/cache",
       "@/.composer"},
      {"an existing XDG folder comes first", {"HOME=@"}, true,
       {".composer", ".config/composer"}, "@/.config/composer",
       "@/.cache/composer", "@/.local/share/composer"},
      {"XDG variables move each folder",
       {"HOME=@", "XDG_CONFIG_HOME=@/c", "XDG_CACHE_HOME=@/k",
        "XDG_DATA_HOME=@/d"},
       false, {}, "@/c/composer", "@/k/composer", "@/d/composer"},
      {"empty XDG variables are unset ones",
       {"HOME=@", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=0"}, false, {},
       "@/.config/composer", "@/.cache/composer", "@/.local/share/composer"},
      {"COMPOSER_HOME decides all three",
       {"HOME=@", "COMPOSER_HOME=/ch", "XDG_CONFIG_HOME=@/c"}, true,
       {".composer"}, "/ch", "/ch/cache", "/ch"},
      {"COMPOSER_CACHE_DIR decides the cache",
       {"HOME=@", "COMPOSER_HOME=/ch", "COMPOSER_CACHE_DIR=/cc"}, false, {},
       "/ch", "/cc", "/ch"},
      {"a PHP-false COMPOSER_HOME is unset", {"HOME=@", "COMPOSER_HOME=0"},
       false, {}, "@/.composer", "@/.composer/cache", "@/.composer"},
      {"HOME loses trailing slashes, backslashes become slashes",
       {"HOME=@\\//"}, false, {}, "@/.composer", "@/.composer/cache",
       "@/.composer"},
      {"no HOME: Composer stops", {"XDG_CACHE_HOME=/k"}, true, {}, "(none)",
       "(none)", "(none)"},
      {"no HOME, but COMPOSER_HOME", {"COMPOSER_HOME=/ch"}, false, {}, "/ch",
       "/ch/cache", "/ch"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own directory, so folders created for one case cannot change where
    // another case finds its home.
    test_util::TempDir dir;
    const std::string& root = dir.path();
    ComposerEnvironment environment;
    for (const std::string_view variable : c.variables) {
      environment.variables.push_back(at_root(variable, root));
    }
    environment.etc_xdg_is_directory = c.etc_xdg;
    for (const std::string_view folder : c.existing) {
      // make_dirs creates nested folders, so ".composer/cache" also creates ".composer". That is
      // why the "its cache folder is kept" case also gets @/.composer as its home.
      make_dirs(root + "/" + std::string(folder));
    }
    const std::optional<std::string> home = composer_home(environment);
    EXPECT_EQ(shown(home), at_root(c.home, root));
    // Without a home, the cache and data columns are never compared. The "(none)" entries in the
    // "no HOME" case only document what is expected there.
    if (!home) continue;
    EXPECT_EQ(shown(composer_cache_dir(environment, *home)),
              at_root(c.cache, root));
    EXPECT_EQ(shown(composer_data_dir(environment, *home)),
              at_root(c.data, root));
  }
}

// No case sets an XDG_ variable or /etc/xdg, so composer_home gives @/.composer throughout. That
// is why "{$home}/deps" expects "@/.composer/deps" and "{$data-dir}" expects "@/.composer". A
// relative COMPOSER_CACHE_DIR is anchored too: "rel" under project "app" gives "app/rel/deps".
TEST(ComposerPaths, VendorDirFromEnvironmentThenManifest) {
  struct Case {
    std::vector<std::string_view> variables;
    std::optional<std::string> manifest_vendor_dir;
    std::string_view project_dir, vendor;
  };
  // clang-format off
  const Case kCases[] = {
      {{}, std::nullopt, "", "vendor"},
      {{}, std::nullopt, "app", "app/vendor"},
      {{}, "lib/deps", "app", "app/lib/deps"},
      {{}, "lib/deps//", "", "lib/deps"},
      {{}, "lib\\", "", "lib"},
      {{}, "/opt/deps", "app", "/opt/deps"},
      {{"COMPOSER_VENDOR_DIR=env"}, "lib", "app", "app/env"},
      // Set but empty still counts: Composer's base directory and a slash.
      {{"COMPOSER_VENDOR_DIR="}, "lib", "app", "app/"},
      {{"COMPOSER_VENDOR_DIR="}, "lib", "", "./"},
      {{"COMPOSER_VENDOR_DIR=/"}, std::nullopt, "app", "app/"},
      // A leading ~, $VAR or %VAR% is expanded.
      {{}, "~/deps", "app", "@/deps"},
      {{}, "~\\deps", "app", "@\\deps"},
      {{}, "~deps", "", "~deps"},
      {{"DEPS=/srv/deps"}, "$DEPS/x", "app", "/srv/deps/x"},
      {{"DEPS=/srv/deps"}, "%DEPS%/x", "app", "/srv/deps/x"},
      {{}, "$UNSET/x", "app", "/x"},
      {{"DEPS=/srv"}, "%DEPS/x", "app", "app/%DEPS/x"},
      {{"DEPS=/srv"}, "x/$DEPS", "app", "app/x/$DEPS"},
      // Drive letters and URLs count as absolute.
      {{}, "c:deps", "app", "c:deps"},
      {{}, "vfs://root/deps", "app", "vfs://root/deps"},
      // References to the other folders.
      {{}, "{$home}/deps", "app", "@/.composer/deps"},
      {{}, "{$cache-dir}/deps", "app", "@/.composer/cache/deps"},
      {{"COMPOSER_CACHE_DIR=rel"}, "{$cache-dir}/deps", "app",
       "app/rel/deps"},
      {{}, "{$data-dir}", "", "@/.composer"},
      {{}, "{$vendor-dir}/x", "", "(none)"},
      {{}, "{$bin-dir}", "", "(none)"},
      {{}, "{$}", "", "{$}"},
      // One reference a line, to the line's last "}": two on one line name
      // the setting "home}/{$home", which is none.
      {{}, "{$home}/a\n{$home}/b", "", "@/.composer/a\n@/.composer/b"},
      {{}, "{$home}/{$home}", "", "(none)"},
      {{}, "{$x\n{$home}/a", "", "{$x\n@/.composer/a"},
      // Settings that refer to each other: Composer recurses until it dies.
      {{"COMPOSER_CACHE_DIR={$data-dir}", "COMPOSER_DATA_DIR={$cache-dir}"},
       "{$cache-dir}", "", "(none)"},
      {{"COMPOSER_HOME={$home}"}, "{$home}", "", "(none)"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    // The trace is the manifest's vendor-dir value, since the table's variables are mostly empty.
    SCOPED_TRACE(c.manifest_vendor_dir.value_or("(none)"));
    test_util::TempDir dir;
    const std::string& root = dir.path();
    ComposerEnvironment environment;
    // HOME goes first, so a case could replace it with a later HOME entry, the last value of a
    // name being the one used.
    environment.variables.push_back("HOME=" + root);
    for (const std::string_view variable : c.variables) {
      environment.variables.emplace_back(variable);
    }
    const std::optional<std::string> vendor =
        vendor_dir(environment, composer_home(environment), c.project_dir,
                   c.manifest_vendor_dir);
    // at_root is applied to every expectation; for those without "@" it leaves the text unchanged.
    EXPECT_EQ(shown(vendor), at_root(c.vendor, root));
  }
}

// The cache folder as Composer's settings give it, which expand and anchor
// what the environment says.
TEST(ComposerPaths, CacheDirSetting) {
  // Unlike composer_cache_dir, a set COMPOSER_CACHE_DIR of "0" counts here and gives "0". With an
  // empty project directory, a relative "rel" stays unjoined.
  struct Case {
    std::vector<std::string_view> variables;
    std::string_view project_dir, cache;
  };
  const Case kCases[] = {
      {{}, "app", "@/.composer/cache"},
      {{"COMPOSER_CACHE_DIR=~/c/"}, "app", "@/c"},
      {{"COMPOSER_HOME=~/h"}, "app", "@/h/cache"},
      {{"COMPOSER_CACHE_DIR=rel"}, "app", "app/rel"},
      {{"COMPOSER_CACHE_DIR=rel"}, "", "rel"},
      {{"COMPOSER_CACHE_DIR=0"}, "", "0"},
      {{"COMPOSER_CACHE_DIR={$home}/c", "COMPOSER_HOME=/h"}, "", "/h/c"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.variables.empty() ? "(none)" : c.variables.front());
    test_util::TempDir dir;
    const std::string& root = dir.path();
    ComposerEnvironment environment;
    environment.variables.push_back("HOME=" + root);
    for (const std::string_view variable : c.variables) {
      environment.variables.emplace_back(variable);
    }
    EXPECT_EQ(shown(cache_dir_setting(environment, composer_home(environment),
                                      c.project_dir)),
              at_root(c.cache, root));
  }
}

// Each reference is replaced, up to 64 KB of replacements in all: no
// longer path can be opened, and a manifest of a million references would
// otherwise make a million copies.
TEST(ComposerPaths, VendorDirOfManyReferences) {
  // With only HOME set and no XDG, the data directory is the home, root + "/.composer". Each line
  // of the value is therefore replaced by that path.
  test_util::TempDir dir;
  const ComposerEnvironment environment{{"HOME=" + dir.path()}, false};
  const std::string home = dir.path() + "/.composer";
  // Both counts are tried: one small enough to compare in full, and one whose replacements far
  // exceed the limit.
  for (const std::size_t lines : {std::size_t{1000}, std::size_t{1000000}}) {
    SCOPED_TRACE(lines);
    std::string value, want;
    for (std::size_t i = 0; i < lines; ++i) {
      value += i == 0 ? "{$data-dir}" : "\n{$data-dir}";
      // The expected text is built only for the small count, which avoids assembling a string of
      // many megabytes for the million-line case.
      if (lines <= 1000) want += i == 0 ? home : "\n" + home;
    }
    const std::optional<std::string> vendor =
        vendor_dir(environment, composer_home(environment), "", value);
    // 64 << 10 is 65536 bytes. With 1000 lines the expected size is 1000 times the home path plus
    // 999 line feeds. That fits with a temporary root of about 50 characters or fewer; a longer
    // root pushes it past the limit, and then nothing is expected instead.
    if (!want.empty() && want.size() <= 64 << 10) {
      EXPECT_EQ(vendor, want);
    } else {
      EXPECT_EQ(vendor, std::nullopt);
    }
  }
}

TEST(ComposerPaths, VendorDirNeedsComposerHome) {
  // There is neither HOME nor COMPOSER_HOME, so composer_home gives nothing. vendor_dir must then
  // give nothing even without a manifest value, where "vendor" would otherwise apply.
  const ComposerEnvironment environment{{"PATH=/bin"}, true};
  EXPECT_EQ(
      vendor_dir(environment, composer_home(environment), "", std::nullopt),
      std::nullopt);
}

TEST(ComposerPaths, InstalledJsonUnderVendorDir) {
  // The record path is the vendor directory with "/composer/installed.json" appended, with no
  // slash handling of its own.
  EXPECT_EQ(installed_json_path("app/vendor"),
            "app/vendor/composer/installed.json");
}

TEST(ComposerPaths, EnvironmentFromEnvp) {
  // The array ends with a null pointer, as environ does. "EMPTY=" is set with an empty value,
  // while "NOVALUE", lacking "=", reads as unset.
  const char* const envp[] = {"HOME=/h", "EMPTY=", "NOVALUE", nullptr};
  const ComposerEnvironment environment = composer_environment(envp);
  EXPECT_EQ(environment_value(environment, "HOME"), "/h");
  EXPECT_EQ(environment_value(environment, "EMPTY"), "");
  EXPECT_EQ(environment_value(environment, "NOVALUE"), std::nullopt);
  // Names must match in full: "HOM" does not find "HOME".
  EXPECT_EQ(environment_value(environment, "HOM"), std::nullopt);
}

}  // namespace
}  // namespace tabrake
