#include "composer/names_index.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/strings.h"
#include "base/write_all.h"
#include "composer/package_names.h"
#include "composer/tabrake_cache.h"

namespace tabrake {

namespace {

// What one step of the search reads: room for the end of one line and the
// whole of the next.
constexpr std::size_t kSearchWindow = 2 * (kLongestIndexedName + 1);

// What one read of the names after the search takes.
constexpr std::size_t kScanChunk = std::size_t{16} << 10;

// The most bytes read after the search, whatever the file holds: the
// longest names of a whole budget fit many times over.
constexpr std::size_t kScanBudget = std::size_t{2} << 20;

// An open index file, closed when it goes.
class OpenIndex {
 public:
  explicit OpenIndex(int fd) : fd_(fd) {}
  ~OpenIndex() { ::close(fd_); }
  OpenIndex(const OpenIndex&) = delete;
  OpenIndex& operator=(const OpenIndex&) = delete;

  // Returns up to `size` bytes from `offset`: fewer at the file's end or
  // on a failed read.
  std::string read_at(std::size_t offset, std::size_t size) const {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd_, bytes.data() + got, size - got,
                                static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;  // a signal came first
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  int fd_;
};

// Returns the offset of the first line of [begin, end) that is not below
// `prefix` in byte order, or one a little before it: every line that
// starts before the offset is below `prefix` in a sorted file. Each step
// reads one window; a crafted file only makes the answer wrong, never the
// search longer.
std::size_t search_from(const OpenIndex& index, std::size_t begin,
                        std::size_t end, std::string_view prefix) {
  std::size_t low = begin;
  std::size_t high = end;
  while (low < high && high - low > kSearchWindow) {
    const std::size_t middle = low + (high - low) / 2;
    // From the byte before `middle`: its line feed, if it is one, makes
    // `middle` a line's start.
    const std::string window = index.read_at(middle - 1, kSearchWindow);
    const std::size_t first_end = window.find('\n');
    const std::size_t line_end = first_end == std::string::npos
                                     ? first_end
                                     : window.find('\n', first_end + 1);
    if (line_end == std::string::npos) {
      high = middle;  // no whole line there: look lower
      continue;
    }
    const std::size_t start = middle + first_end;
    const std::string_view line = std::string_view(window).substr(
        first_end + 1, line_end - first_end - 1);
    if (start < high && line < prefix) {
      low = start + line.size() + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Whether `line` may be offered: lower case (the file's promise, checked)
// and a package name.
bool is_indexed_name(std::string_view line) {
  if (line.size() > kLongestIndexedName) return false;
  if (std::any_of(line.begin(), line.end(),
                  [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return false;
  }
  return is_package_name(line);
}

}  // namespace

std::optional<std::string> names_index_folder(
    const ComposerEnvironment& environment) {
  return tabrake_cache_dir(environment);
}

std::optional<IndexNames> index_names(const char* path, std::string_view prefix,
                                      std::size_t most) {
  // O_NONBLOCK: a FIFO in the index's place opens at once, and is then
  // refused as no regular file.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const OpenIndex index(fd);
  struct stat status{};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size < 0 ||
      static_cast<std::size_t>(status.st_size) > kLargestIndex) {
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  if (index.read_at(0, kIndexHeader.size()) != kIndexHeader) {
    return std::nullopt;
  }
  IndexNames found;
  found.modified = static_cast<std::int64_t>(status.st_mtime);
  std::size_t offset = search_from(index, kIndexHeader.size(), size, prefix);
  // Lines from `offset` on, in order: the last one of a chunk may go on in
  // the next.
  std::string pending;
  std::size_t scanned = 0;
  while (found.names.size() < most && offset < size && scanned < kScanBudget) {
    pending += index.read_at(offset, kScanChunk);
    if (pending.empty()) break;
    offset += kScanChunk;
    scanned += kScanChunk;
    std::size_t line_start = 0;
    for (std::size_t line_end = pending.find('\n');
         line_end != std::string::npos;
         line_end = pending.find('\n', line_start)) {
      const std::string_view line =
          std::string_view(pending).substr(line_start, line_end - line_start);
      line_start = line_end + 1;
      if (line < prefix) continue;
      // Sorted: the first line past the prefix ends the names.
      if (!line.starts_with(prefix)) return found;
      if (is_indexed_name(line)) found.names.emplace_back(line);
      if (found.names.size() == most) return found;
    }
    pending.erase(0, line_start);
    // A line longer than any name is no name: it is dropped, not kept
    // growing.
    if (pending.size() > kLongestIndexedName) pending.clear();
  }
  return found;
}

std::vector<std::string> listed_names(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kLongestListing));
  constexpr std::string_view kMember = "\"name\": \"";
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with(kMember)) continue;
    line.remove_prefix(kMember.size());
    // The name ends at its quote; a name with an escape is no package
    // name, and fails the check below.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.ends_with('"')) continue;
    line.remove_suffix(1);
    if (line.empty() || line.size() > kLongestIndexedName ||
        !is_package_name(line)) {
      continue;
    }
    std::string name(line);
    lower_ascii(name);
    names.push_back(std::move(name));
  }
  sort_unique(names);
  return names;
}

Result<void> write_names_index(const std::string& path,
                               const std::vector<std::string>& names) {
  std::string text(kIndexHeader);
  for (const std::string& name : names) {
    if (text.size() + name.size() + 1 > kLargestIndex) break;
    text += name;
    text += '\n';
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::unexpected(os_error(errno));
  int error = write_all(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(os_error(error));
  }
  return {};
}

}  // namespace tabrake
