// The package names of Composer's lock file and of its record of installed
// packages, read from their text without building any other value.
#ifndef TABRAKE_COMPOSER_LOCKED_NAMES_H_
#define TABRAKE_COMPOSER_LOCKED_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tabrake {

// The most packages one list gives: real locks hold a few hundred, the
// largest known about a thousand. The elements after these are still
// checked as JSON, but give nothing, so that a crafted lock of millions
// of packages costs a Tab no more than reading it through.
inline constexpr std::size_t kMostListedPackages = 20000;

// Returns the "name" of each element of the "packages" array, then of the
// "packages-dev" array, of the lock file text `text` (composer.lock), in
// text order; a top-level array (Composer before 1.0) is the list itself.
// An element without a "name" string may give its "package" string, as
// before 1.0. A repeated member counts once, with its last value, as PHP
// reads it; an element that is not an object, or whose name is not a
// string, names nothing; each list names at most kMostListedPackages. Every
// other value is checked as JSON and skipped, at any depth, without recursion.
// Fails with the decoder's base message and nothing else when the text is not
// one JSON object, so a broken lock never yields part of its names.
Result<std::vector<std::string>> read_locked_names(std::string_view text);

// Returns the "name" of each package of Composer's installed.json text
// `text`, in text order: the elements of the "packages" array of a
// top-level object (Composer 2), or of a top-level array (Composer 1).
// Elements, repeats and failures as read_locked_names.
Result<std::vector<std::string>> read_installed_names(std::string_view text);

// A package of the lock or of installed.json with what a menu shows beside
// its name: its "version" and "description" strings, each "" where the
// package has none (or not a string).
struct LockedPackage {
  std::string name;
  std::string version;
  std::string description;
};

// read_locked_names with each package's version and description, read in
// the same pass. Elements, repeats and failures as read_locked_names.
Result<std::vector<LockedPackage>> read_locked_packages(std::string_view text);

// The buffer through which a file is read: the bytes of one step of the
// reading (a package, or one member of a package) must fit in it, or it
// grows. Most packages take a few KB; a Laravel lock's
// roave/security-advisories, whose "conflict" lists every affected
// package, some 55 KB.
inline constexpr std::size_t kNamesBufferSize = std::size_t{64} << 10;

// read_locked_names and read_installed_names of the file at `path`, read
// in pieces of at most `buffer_size` bytes at a time, with the same names
// and the same failures as when its text is read whole by read_manifest:
// those of read_manifest (not a regular file, not UTF-8, a failed read)
// and then those of the text.
Result<std::vector<std::string>> read_locked_names_file(
    const char* path, std::size_t buffer_size = kNamesBufferSize);
Result<std::vector<std::string>> read_installed_names_file(
    const char* path, std::size_t buffer_size = kNamesBufferSize);

// read_locked_packages and its installed.json counterpart of the file at
// `path`, read as read_locked_names_file reads it.
Result<std::vector<LockedPackage>> read_locked_packages_file(
    const char* path, std::size_t buffer_size = kNamesBufferSize);
Result<std::vector<LockedPackage>> read_installed_packages_file(
    const char* path, std::size_t buffer_size = kNamesBufferSize);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_LOCKED_NAMES_H_
