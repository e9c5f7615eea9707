// The peer of a whole `composer update <word><Tab>`: a static program that
// reads composer.json, and composer.lock when there is one, into RapidJSON
// DOM documents and prints the names of "require" and "require-dev" and of
// the lock's "packages" and "packages-dev" that begin with the word, sorted
// and without repeats. Built by bench/skipped.sh, as the C floors are.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool read_whole(const char* path, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
  }
  std::fclose(file);
  return true;
}

void add_keys(const rapidjson::Value& object, const char* member,
              std::vector<std::string>& names) {
  const auto found = object.FindMember(member);
  if (found == object.MemberEnd() || !found->value.IsObject()) return;
  for (const auto& entry : found->value.GetObject()) {
    names.emplace_back(entry.name.GetString(), entry.name.GetStringLength());
  }
}

void add_packages(const rapidjson::Value& object, const char* member,
                  std::vector<std::string>& names) {
  const auto found = object.FindMember(member);
  if (found == object.MemberEnd() || !found->value.IsArray()) return;
  for (const auto& package : found->value.GetArray()) {
    if (!package.IsObject()) continue;
    const auto name = package.FindMember("name");
    if (name != package.MemberEnd() && name->value.IsString()) {
      names.emplace_back(name->value.GetString(),
                         name->value.GetStringLength());
    }
  }
}

}  // namespace

int main() {
  const char* line = std::getenv("COMP_LINE");
  std::string_view word = line != nullptr ? line : "";
  word.remove_prefix(std::min(word.size(), word.rfind(' ') + 1));
  std::vector<std::string> names;
  std::string text;
  if (!read_whole("composer.json", text)) return 1;
  rapidjson::Document manifest;
  manifest.Parse(text.data(), text.size());
  if (manifest.HasParseError() || !manifest.IsObject()) return 1;
  add_keys(manifest, "require", names);
  add_keys(manifest, "require-dev", names);
  std::string lock_text;
  if (read_whole("composer.lock", lock_text)) {
    rapidjson::Document lock;
    lock.Parse(lock_text.data(), lock_text.size());
    if (!lock.HasParseError() && lock.IsObject()) {
      add_packages(lock, "packages", names);
      add_packages(lock, "packages-dev", names);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (name.starts_with(word)) std::printf("%s\n", name.c_str());
  }
  return 0;
}
