// A stand-in for libFuzzer's main: runs a fuzz target once over each file
// named on the command line, and over every regular file in each directory
// named there. It lets a target be built with any compiler, replay a corpus
// or a crash, and serve as a test.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace {

// Reads the whole file at `path` into `bytes`; false on failure.
bool read_whole(const std::string& path, std::vector<std::uint8_t>& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;  // interrupted: read again
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}

// Runs the target over the file at `path`; false when it cannot be read.
bool run_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!read_whole(path, bytes)) {
    fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  // A heap copy of exactly the input's size, so that AddressSanitizer sees
  // a read past its end as libFuzzer would.
  std::uint8_t* data = new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)];
  std::copy(bytes.begin(), bytes.end(), data);
  LLVMFuzzerTestOneInput(data, bytes.size());
  delete[] data;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", argv[0]);
    return 2;
  }
  std::size_t runs = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
      ok = false;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (run_file(path)) {
        ++runs;
      } else {
        ok = false;
      }
      continue;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
      fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
      ok = false;
      continue;
    }
    // Sorted, so that a failure is reproduced in the same order.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string file = path + "/" + name;
      if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (run_file(file)) {
        ++runs;
      } else {
        ok = false;
      }
    }
  }
  printf("replayed %zu inputs\n", runs);
  return ok && runs > 0 ? 0 : 1;
}
