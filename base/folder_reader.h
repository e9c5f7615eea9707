// The entries of one folder, read one at a time: the one directory reader
// that every listing of the program is built on (the plain request's
// search, and Composer's cache and vendor folders).
#ifndef TABRAKE_BASE_FOLDER_READER_H_
#define TABRAKE_BASE_FOLDER_READER_H_

#include <dirent.h>

#include <expected>
#include <optional>
#include <string_view>

namespace tabrake {

// One entry as readdir gives it. `name` is the file system's bytes,
// borrowed from the reader until its next call; `type` is dirent's d_type
// (DT_DIR, DT_LNK, DT_UNKNOWN where the file system does not say, ...).
struct FolderEntry {
  std::string_view name;
  unsigned char type;
};

// Reads one open folder; not safe for concurrent use.
class FolderReader {
 public:
  FolderReader() = default;
  // Closes the folder if it is still open.
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // Opens the folder `path`, following a final symbolic link only where
  // `follow_link`. Returns 0, or the error number of the failure (a path
  // that is no folder, or a link where none is followed, fails).
  int open(const char* path, bool follow_link);

  // Returns the next entry ("." and ".." too), or nothing at the end;
  // a failed read returns its error number. Either closes the folder, and
  // every later call returns nothing: reading on after a failure could
  // repeat it forever.
  std::optional<std::expected<FolderEntry, int>> next();

  // Returns whether `entry` (the last that next() returned) leads to a
  // folder, following a link, and asking the file system where readdir's
  // type does not say.
  bool leads_to_folder(const FolderEntry& entry) const;

 private:
  void close();

  DIR* dir_ = nullptr;
};

}  // namespace tabrake

#endif  // TABRAKE_BASE_FOLDER_READER_H_
