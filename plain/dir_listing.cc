#include "plain/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

DirListing::~DirListing() { close_dir(); }

void DirListing::close_dir() {
  if (dir_ != nullptr) closedir(dir_);
  dir_ = nullptr;
}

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
      // O_NOFOLLOW: the root was examined without following links, and a
      // link put in its place since then is not listed either.
      int fd =
          open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        dir_ = fdopendir(fd);
        if (dir_ == nullptr) close(fd);
      }
      if (dir_ == nullptr) {
        int error = errno;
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
    // readdir reports a failure only through errno, so clear it first.
    errno = 0;
    const dirent* entry = readdir(dir_);
    if (entry == nullptr) {
      int error = errno;
      // The directory is released as soon as it has nothing more to give.
      close_dir();
      state_ = State::kEnded;
      // A failed read ends the listing: reading on could repeat it forever.
      if (error != 0) return ListingItem(std::unexpect, ListingError{error});
      return std::nullopt;
    }
    std::string_view name = entry->d_name;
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
