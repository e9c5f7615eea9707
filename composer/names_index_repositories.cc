/*
 * Reads the "repositories" values of a decoded project manifest and of the global config, keeps
 * each composer-type entry whose URL is http or https, and notes whether packagist.org stays
 * enabled. indexed_repositories fills an IndexedRepositories. index_key and refresh_manifest only
 * read that result: the first hashes the merged URLs and flags into a 16-digit key, and the second
 * writes a small composer.json from the project's part alone. The JSON helpers accept null at
 * every step, so a missing file or field adds no entries.
 */
#include "composer/names_index_repositories.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/strings.h"

namespace tabrake {

namespace {

// Returns the first member named `name`. A null pointer or a value that is not an object gives
// null, so calls can chain, as member(member(manifest, "config"), "secure-http") does.
const JsonValue* member(const JsonValue* object, std::string_view name) {
  const JsonObject* members = object == nullptr ? nullptr : as_object(*object);
  if (members == nullptr) return nullptr;
  for (const JsonMember& entry : members->members) {
    if (entry.name == name) return &entry.value;
  }
  return nullptr;
}

// Yields text only when the value holds a string, so an entry such as "url": 1 gives nothing and
// is skipped.
std::optional<std::string_view> string_of(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* text = std::get_if<std::string_view>(&value->value)) {
    return *text;
  }
  return std::nullopt;
}

// True only for an explicit JSON false. An absent value, true or any other kind gives false, so an
// entry turns something off only when it says so.
bool is_false(const JsonValue* value) {
  if (value == nullptr) return false;
  const auto* flag = std::get_if<bool>(&value->value);
  return flag != nullptr && !*flag;
}

// The URL's text after "http://" or "https://"; nothing for another
// scheme or a byte that the refresh manifest could not hold unescaped.
std::optional<std::string_view> web_address(std::string_view url) {
  // Each byte must lie strictly between space and 0x7f and be neither a quote nor a backslash.
  // Space, tab and newline fail, and so does any byte of 0x80 or above, whether char is signed
  // (negative values) or unsigned (too large).
  const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
    return c > ' ' && c < 0x7f && c != '"' && c != '\\';
  });
  if (!printable) return std::nullopt;
  for (std::string_view scheme : {"https://", "http://"}) {
    if (starts_with_ignoring_case(url, scheme)) {
      if (url.size() == scheme.size()) return std::nullopt;
      return url.substr(scheme.size());
    }
  }
  return std::nullopt;
}

// Whether the address (after the scheme) is on packagist.org or one of
// its subdomains, where Composer turns its own packagist.org off.
bool on_packagist(std::string_view address) {
  // The host ends at the first '/', '?' or '#'. With none of them, npos takes the whole address as
  // the host.
  const std::size_t end = address.find_first_of("/?#");
  std::string host(address.substr(0, end));
  lower_ascii(host);
  constexpr std::string_view kHost = "packagist.org";
  if (host == kHost) return true;
  // A subdomain must end in ".packagist.org": "repo.packagist.org" matches, while
  // "notpackagist.org" fails the dot check.
  return host.size() > kHost.size() && host.ends_with(kHost) &&
         host[host.size() - kHost.size() - 1] == '.';
}

bool names_packagist(std::string_view name) {
  return name == "packagist.org" || name == "packagist";
}

// Adds the composer repositories of one file's "repositories" value, in
// either form (a list, or an object keyed by name), to `urls`; notes where
// it turns packagist.org off.
void add_repositories(const JsonValue* repositories,
                      std::vector<std::string>& urls, bool& disables) {
  if (repositories == nullptr) return;
  // `name` is the key in the object form and empty for list items. A list item can therefore turn
  // packagist off only through the one-member object form below.
  const auto add_entry = [&](std::string_view name, const JsonValue& entry) {
    if (is_false(&entry)) {
      if (names_packagist(name)) disables = true;
      return;
    }
    const JsonObject* fields = as_object(entry);
    if (fields == nullptr) return;
    // {"packagist.org": false}: a list's way of turning a name off.
    if (fields->members.size() == 1 &&
        is_false(&fields->members.front().value)) {
      if (names_packagist(fields->members.front().name)) disables = true;
      return;
    }
    // A missing type compares unequal, and the comparison is case-sensitive, so "Composer" is not
    // taken.
    if (string_of(member(&entry, "type")) != "composer") return;
    const std::optional<std::string_view> url =
        string_of(member(&entry, "url"));
    if (!url) return;
    const std::optional<std::string_view> address = web_address(*url);
    if (!address) return;
    // A composer repository on packagist.org turns packagist off and is still listed.
    if (on_packagist(*address)) disables = true;
    // The first occurrence keeps its place, so the text order is kept and repeats are dropped.
    if (std::find(urls.begin(), urls.end(), *url) == urls.end()) {
      urls.emplace_back(*url);
    }
  };
  // Only a list or an object is walked; a string or other value adds nothing.
  if (const auto* list = std::get_if<JsonArray>(&repositories->value)) {
    for (const JsonValue& entry : *list) add_entry({}, entry);
  } else if (const JsonObject* named = as_object(*repositories)) {
    for (const JsonMember& entry : named->members) {
      add_entry(entry.name, entry.value);
    }
  }
}

}  // namespace

IndexedRepositories indexed_repositories(const JsonValue* manifest,
                                         const JsonValue* global_config) {
  IndexedRepositories repositories;
  bool global_disables = false;
  // The global config gets its own flag, which only affects `packagist`.
  // project_disables_packagist keeps the manifest's part alone, because refresh_manifest repeats
  // only that part.
  add_repositories(member(global_config, "repositories"),
                   repositories.global_urls, global_disables);
  add_repositories(member(manifest, "repositories"), repositories.project_urls,
                   repositories.project_disables_packagist);
  repositories.packagist =
      !global_disables && !repositories.project_disables_packagist;
  // Only an explicit false under the manifest's "config" counts; the global config's secure-http
  // is not read.
  repositories.project_allows_http =
      is_false(member(member(manifest, "config"), "secure-http"));
  return repositories;
}

std::string index_key(const IndexedRepositories& repositories) {
  // Project and global URLs are merged, sorted and made unique, so order inside or across the
  // files never changes the key. For example, [b, a] and [a, b] both start the text "a\nb\n".
  std::vector<std::string> urls = repositories.project_urls;
  urls.insert(urls.end(), repositories.global_urls.begin(),
              repositories.global_urls.end());
  sort_unique(urls);
  std::string text;
  for (const std::string& url : urls) text += url + '\n';
  // Both flags are always written as words, so switching either one always changes the text and
  // the key.
  text += repositories.packagist ? "packagist.org\n" : "no packagist.org\n";
  text += repositories.project_allows_http ? "http\n" : "https\n";
  // FNV-1a 64: XOR each byte into the hash, then multiply by the prime, wrapping modulo 2^64
  // through unsigned overflow.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string key(16, '0');
  // Fills the digits from the right, four bits each. Sixteen digits cover all 64 bits and keep any
  // leading zeros, so the key always has length 16.
  for (std::size_t i = key.size(); i-- > 0; hash >>= 4) {
    key[i] = kDigits[hash & 0xf];
  }
  return key;
}

std::string refresh_manifest(const IndexedRepositories& repositories) {
  // The URLs hold no quote, backslash or control byte (web_address): they
  // go into the JSON text as they are.
  std::string text = "{\"repositories\":[";
  bool first = true;
  // Global URLs are left out because Composer reads the global config itself.
  for (const std::string& url : repositories.project_urls) {
    if (!first) text += ',';
    first = false;
    text += "{\"type\":\"composer\",\"url\":\"" + url + "\"}";
  }
  // The disable entry follows the URLs, with a comma only when a URL came before it.
  if (repositories.project_disables_packagist) {
    if (!first) text += ',';
    text += "{\"packagist.org\":false}";
  }
  text += "]";
  // secure-http is the only config key copied; scripts, requirements and other config never reach
  // this text.
  if (repositories.project_allows_http) {
    text += ",\"config\":{\"secure-http\":false}";
  }
  text += "}\n";
  return text;
}

}  // namespace tabrake
