// Fuzz target for the versions of Composer's metadata files. The input is
// the text of one file. Beyond not crashing, every version found must be
// safe to hand to a shell, each at most once after ordering, with no more
// than the bound asked for.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "composer/cached_versions.h"
#include "composer/version_order.h"
#include "fuzz/fuzz_check.h"

namespace tabrake::fuzz {
namespace {

bool safe(std::string_view version) {
  if (version.empty() || version.size() > 128) return false;
  for (const char c : version) {
    const bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
        (c >= 'A' && c <= 'Z') ||
        std::string_view("._-+/@").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

}  // namespace
}  // namespace tabrake::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace tabrake;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<PackageVersion> versions = metadata_versions(input, "a/b", 50);
  if (versions.size() > 50) fuzz::fail("at most 50 versions", "", input);
  for (const PackageVersion& version : versions) {
    if (!fuzz::safe(version.pretty) || !fuzz::safe(version.normalized)) {
      fuzz::fail("versions are safe for a shell", version.pretty, input);
    }
  }
  order_versions(versions);
  std::set<std::string> seen;
  for (const PackageVersion& version : versions) {
    if (!seen.insert(version.pretty).second) {
      fuzz::fail("each version once", version.pretty, input);
    }
    for (const std::string& constraint : require_constraints(version)) {
      if (constraint.size() < 2) fuzz::fail("a constraint", constraint, input);
    }
  }
  return 0;
}
