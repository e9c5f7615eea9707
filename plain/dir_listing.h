// The listing that the manifest search walks: a root, then the root's own
// entries one level down, and the rule that hides entries from the search.
#ifndef TABRAKE_PLAIN_DIR_LISTING_H_
#define TABRAKE_PLAIN_DIR_LISTING_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/folder_reader.h"

namespace tabrake {

// One listed entry. `name` is the last component of the entry's path as the
// file system's bytes (see last_component). Its type is left out: the
// search tests "<name>/composer.json" itself, whatever the entry is.
struct DirEntry {
  std::string name;
};

// A step of the listing that failed, with its error number.
struct ListingError {
  int error_number;
};

// What the listing yields: an entry, or the failure of the step that would
// have yielded one.
using ListingItem = std::expected<DirEntry, ListingError>;

// Lists `root` itself, then (when it is a directory) its entries in the file
// system's order, without "." and "..", never descending further and never
// following a symbolic link. Not safe for concurrent use.
class DirListing {
 public:
  // Borrows nothing; nothing is opened until the first call to next().
  explicit DirListing(std::string root);
  // Closes the directory if it is still open.
  ~DirListing() = default;
  DirListing(const DirListing&) = delete;
  DirListing& operator=(const DirListing&) = delete;

  // Returns the next item, or nothing once the listing has ended. The root
  // comes first; a root whose status cannot be read yields one error and
  // ends the listing, and a root directory that cannot be opened yields the
  // root, then one error, then ends. A failed read of the directory yields
  // an error and ends the listing.
  std::optional<ListingItem> next();

 private:
  enum class State : unsigned char { kRoot, kRootYielded, kEntries, kEnded };

  // Returns the next item of the open directory.
  std::optional<ListingItem> next_entry();

  std::string root_;
  State state_ = State::kRoot;
  bool root_is_dir_ = false;
  FolderReader reader_;
};

// Returns the last component of `path`, without trailing slashes; a path of
// slashes only (the file-system root) names itself. Borrows from `path`.
std::string_view last_component(std::string_view path);

// True when an entry named `name` is hidden from the manifest search: its
// first byte is a dot, whatever bytes follow.
bool is_hidden(std::string_view name);

}  // namespace tabrake

#endif  // TABRAKE_PLAIN_DIR_LISTING_H_
