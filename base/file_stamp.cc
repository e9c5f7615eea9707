/*
 * Writes a file's stat numbers and times as text, and collects one such stamp per path for an
 * answer. FileStamps::add stats each new path once; an unsafe path, a recent change or a stat
 * failure that may pass clears keepable_, which nothing sets back.
 */
#include "base/file_stamp.h"

#include <cerrno>
#include <cstdio>

#include "base/port.h"
#include "base/utf8.h"

namespace tabrake {
namespace {

void append_time(std::string& out, const struct timespec& time) {
  char text[48];
  // %09ld keeps leading zeros: 123000 nanoseconds become .000123000.
  std::snprintf(text, sizeof text, "%lld.%09ld",
                static_cast<long long>(time.tv_sec),
                static_cast<long>(time.tv_nsec));
  out += text;
}

// Whether a shell can hold `path` in a tab-separated line and hand it to
// its stat unchanged.
bool carried_safely(std::string_view path) {
  if (path.empty() || !is_valid_utf8(path)) return false;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes such as tab or newline would break the shell's tab-separated line.
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

bool unsettled(const struct timespec& time, const struct timespec& now) {
  // Only seconds compare: with now at 100, a time of 98 is unsettled, 97 is not.
  return time.tv_sec >= now.tv_sec - kUnsettledSeconds;
}

}  // namespace

std::string file_stamp_text(const struct stat& status) {
  std::string out = std::to_string(status.st_dev);
  out += ' ';
  out += std::to_string(status.st_ino);
  out += ' ';
  out += std::to_string(status.st_size);
  out += ' ';
  const port::FileTimes times = port::file_times(status);
  append_time(out, times.modified);
  out += ' ';
  append_time(out, times.changed);
  return out;
}

bool FileStamps::add(std::string_view path) {
  for (const Entry& entry : entries_) {
    // A repeated path returns its first result without a new stat.
    if (entry.path == path) return entry.stamp != "-";
  }
  // The stamp starts as "-" and stays so when stat fails.
  Entry entry{.path = std::string(path), .stamp = "-"};
  if (!carried_safely(path)) keepable_ = false;
  struct stat status;
  if (::stat(entry.path.c_str(), &status) == 0) {
    const port::FileTimes times = port::file_times(status);
    if (unsettled(times.modified, now_) || unsettled(times.changed, now_)) {
      keepable_ = false;
    }
    entry.stamp = file_stamp_text(status);
  } else if (errno != ENOENT && errno != ENOTDIR && errno != EACCES &&
             errno != ELOOP && errno != ENAMETOOLONG) {
    // A failure that may pass (EIO, ENOMEM): the next stat may see a file.
    keepable_ = false;
  }
  const bool found = entry.stamp != "-";
  entries_.push_back(std::move(entry));
  return found;
}

}  // namespace tabrake
