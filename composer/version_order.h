// The order Composer gives a package's versions: PHP's version_compare on
// the normalized versions, newest first, with the forms Composer's
// require writes for the latest stable release.
#ifndef TABRAKE_COMPOSER_VERSION_ORDER_H_
#define TABRAKE_COMPOSER_VERSION_ORDER_H_

#include <string>
#include <string_view>
#include <vector>

namespace tabrake {

// Returns -1, 0 or 1 as PHP's version_compare(a, b) does: both texts cut
// into parts at ".", "-", "_", "+", any other byte that is no letter or
// digit, and every change between digits and other bytes; numbers
// compared as numbers, words by PHP's rank ("dev" < "alpha" = "a" <
// "beta" = "b" < "RC" = "rc" < a number < "pl" = "p", any other word
// below "dev"), a part left over against a number or "#". Linear in the
// lengths.
int php_version_compare(std::string_view a, std::string_view b);

// One version of a package as Composer's metadata gives it.
struct PackageVersion {
  std::string pretty;      // "version", as a user writes it: "v6.4.1"
  std::string normalized;  // "version_normalized": "6.4.1.0"
};

// Returns whether the normalized version `normalized` is a development
// version: a branch ("dev-main") or one ending in "-dev" ("6.4.x-dev"
// normalizes to "6.4.9999999.9999999-dev").
bool is_dev_version(std::string_view normalized);

// Returns whether `normalized` is a stable release: no suffix, or a patch
// one ("-patch1", "-pl2", "-p3"), as VersionParser::parseStability says.
bool is_stable_version(std::string_view normalized);

// Sorts `versions` newest first: releases (stable and pre-release) by
// php_version_compare of their normalized versions, then development
// versions by the same, ties kept in their order. Then drops any pretty
// version seen before.
void order_versions(std::vector<PackageVersion>& versions);

// Returns the constraints Composer's require writes for the stable
// release `latest` (VersionSelector::findRecommendedRequireVersion): for
// "6.4.1.0" "^6.4", and the tilde form of the same release, "~6.4.1"; for
// "0.3.2.0" "^0.3.2" and "~0.3.2". Nothing for a normalized version that
// is not four numbers ending in 0, where Composer writes the pretty
// version itself.
std::vector<std::string> require_constraints(const PackageVersion& latest);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_VERSION_ORDER_H_
