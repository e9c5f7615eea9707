#include "plain/dir_listing.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace tabrake {

std::string_view last_component(std::string_view path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return path;
  std::size_t start = path.find_last_of('/', end);
  start = start == std::string_view::npos ? 0 : start + 1;
  return path.substr(start, end + 1 - start);
}

DirListing::DirListing(std::string root) : root_(std::move(root)) {}

std::optional<ListingItem> DirListing::next() {
  switch (state_) {
    case State::kRoot: {
      struct stat status;
      if (lstat(root_.c_str(), &status) != 0) {
        int error = errno;
        state_ = State::kEnded;
        return ListingItem(std::unexpect, ListingError{error});
      }
      root_is_dir_ = S_ISDIR(status.st_mode);
      state_ = State::kRootYielded;
      return DirEntry{std::string(last_component(root_))};
    }
    case State::kRootYielded: {
      if (!root_is_dir_) {
        state_ = State::kEnded;
        return std::nullopt;
      }
      // The root was examined without following links, and a link put in
      // its place since then is not listed either.
      if (const int error = reader_.open(root_.c_str(), /*follow_link=*/false);
          error != 0) {
        state_ = State::kEnded;
        return ListingItem(std::unexpect, ListingError{error});
      }
      state_ = State::kEntries;
      return next_entry();
    }
    case State::kEntries:
      return next_entry();
    case State::kEnded:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ListingItem> DirListing::next_entry() {
  for (;;) {
    const std::optional<std::expected<FolderEntry, int>> entry = reader_.next();
    if (!entry) {
      state_ = State::kEnded;
      return std::nullopt;
    }
    if (!*entry) {
      // A failed read ends the listing.
      state_ = State::kEnded;
      return ListingItem(std::unexpect, ListingError{entry->error()});
    }
    const std::string_view name = (*entry)->name;
    if (name == "." || name == "..") continue;
    return DirEntry{std::string(name)};
  }
}

bool is_hidden(std::string_view name) {
  // Decided on the first byte alone: a name that is not UTF-8 but starts
  // with a dot is hidden as well.
  return name.starts_with('.');
}

}  // namespace tabrake
