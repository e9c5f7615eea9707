// The stamps of the files and folders an answer was read from: what a
// shell compares again, with its own stat, before it gives the answer once
// more. A stamp is written as zsh's `zstat -F '%s.%N'` shows the file, so
// that the shell compares text without knowing any path rule.
#ifndef TABRAKE_BASE_FILE_STAMP_H_
#define TABRAKE_BASE_FILE_STAMP_H_

#include <sys/stat.h>

#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabrake {

// Returns "DEVICE INODE SIZE MTIME CTIME" of `status`, the numbers in
// decimal and each time as seconds, ".", and nine digits of nanoseconds.
std::string file_stamp_text(const struct stat& status);

// How recent a change keeps an answer from being kept: on a file system
// whose clock is coarse, a second change within the same tick would leave
// the same times.
inline constexpr std::time_t kUnsettledSeconds = 2;

// The stamps of one answer, each taken before the file is read (or where
// it is listed, when the folder is opened): a change after the stamp
// shows in the shell's, and a change during the read leaves a stamp the
// shell will not find again.
class FileStamps {
 public:
  struct Entry {
    std::string path;
    std::string stamp;  // file_stamp_text, or "-" where there is no file
  };

  // `now` is the time the answer starts to be read.
  explicit FileStamps(struct timespec now) : now_(now) {}

  // Adds `path` as stat (links followed) finds it now, or "-" where stat
  // finds nothing to look at there (no file, no access, a loop, a name too
  // long), as the shell's zstat will fail too. A path given before is
  // kept once. Returns whether stat found a file.
  bool add(std::string_view path);

  // Marks the answer as one not to keep: a shell asks again next time.
  void refuse() { keepable_ = false; }

  // Whether the answer may be kept: no refusal; every path is text a
  // shell carries safely (UTF-8 without control characters, not empty);
  // every file changed more than kUnsettledSeconds before `now`; and stat
  // failed only where zstat fails the same way.
  bool keepable() const { return keepable_; }

  std::span<const Entry> entries() const { return entries_; }

 private:
  struct timespec now_;
  bool keepable_ = true;
  std::vector<Entry> entries_;
};

}  // namespace tabrake

#endif  // TABRAKE_BASE_FILE_STAMP_H_
