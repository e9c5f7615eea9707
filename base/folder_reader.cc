#include "base/folder_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tabrake {

FolderReader::~FolderReader() { close(); }

void FolderReader::close() {
  if (dir_ != nullptr) ::closedir(dir_);
  dir_ = nullptr;
}

int FolderReader::open(const char* path, bool follow_link) {
  close();
  const int flags =
      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  const int fd = ::open(path, flags);
  if (fd < 0) return errno;
  dir_ = ::fdopendir(fd);
  if (dir_ == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  return 0;
}

std::optional<std::expected<FolderEntry, int>> FolderReader::next() {
  if (dir_ == nullptr) return std::nullopt;
  // readdir reports a failure only through errno, so clear it first.
  errno = 0;
  const dirent* entry = ::readdir(dir_);
  if (entry == nullptr) {
    const int error = errno;
    // The folder is released as soon as it has nothing more to give.
    close();
    if (error != 0) return std::unexpected(error);
    return std::nullopt;
  }
  return FolderEntry{entry->d_name, entry->d_type};
}

bool FolderReader::leads_to_folder(const FolderEntry& entry) const {
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) {
    return entry.type == DT_DIR;
  }
  // A link, or a file system that does not say: ask for the type of what
  // the name leads to.
  struct stat status;
  // `name` views readdir's d_name, which ends with a NUL byte.
  const char* name =
      entry.name.data();  // NOLINT(bugprone-suspicious-stringview-data-usage)
  return dir_ != nullptr && ::fstatat(::dirfd(dir_), name, &status, 0) == 0 &&
         S_ISDIR(status.st_mode);
}

}  // namespace tabrake
