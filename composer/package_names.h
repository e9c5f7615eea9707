// Which names are well-formed package, platform and script names, by
// Composer's own rules, so that nothing else is ever offered to a shell.
#ifndef TABRAKE_COMPOSER_PACKAGE_NAMES_H_
#define TABRAKE_COMPOSER_PACKAGE_NAMES_H_

#include <string_view>

namespace tabrake {

// Returns true when `name` is a package name as Composer's validation
// accepts it (ValidatingArrayLoader::hasPackageNamingError): "vendor/name",
// each part ASCII letters and digits in runs joined by one separator ("_",
// "." or "-" in the vendor; "_", ".", "-" or "--" in the name), letters of
// either case. Runs in time linear in the length.
bool is_package_name(std::string_view name);

// Returns true when `name` is a platform package name as
// PlatformRepository::PLATFORM_PACKAGE_REGEX accepts it, in any case: php,
// php-64bit, php-ipv6, php-zts, php-debug, hhvm, composer,
// composer-plugin-api, composer-runtime-api, and ext-X or lib-X with X
// formed as a vendor part of is_package_name.
bool is_platform_name(std::string_view name);

// Returns true when `name` is safe to offer as a script or command name:
// 1 to 256 bytes of ASCII letters, digits and "_.:-+@", not starting
// with "-".
bool is_script_name(std::string_view name);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_PACKAGE_NAMES_H_
