#include "composer/machine_platform.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/read_file.h"
#include "base/run_program.h"
#include "base/strings.h"
#include "base/write_all.h"
#include "composer/package_names.h"

namespace tabrake {
namespace {

// The first line of the kept answer: a file of another form is asked
// again.
constexpr std::string_view kHeader = "tabrake platform packages 1\n";
// How long a failed run is kept where the binaries stay the same.
constexpr std::uint64_t kFailureKeptSeconds = 3600;
// The most bytes the kept answer, and Composer's, may have.
constexpr std::size_t kMostAnswerBytes = std::size_t{64} << 10;

// The stamp line of the binary at `path`, followed to its file.
std::optional<std::string> binary_stamp(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  struct stat info{};
  if (::stat(resolved, &info) != 0) return std::nullopt;
  return std::string(resolved) + ' ' + std::to_string(info.st_dev) + ' ' +
         std::to_string(info.st_ino) + ' ' + std::to_string(info.st_size) +
         ' ' + std::to_string(info.st_mtime) + '\n';
}

// The text of the regular file at `path`, up to kMostAnswerBytes; nothing
// when it cannot be read or is larger.
std::optional<std::string> read_kept(const std::string& path) {
  Result<RegularFile> file = open_regular_file(path.c_str());
  if (!file) return std::nullopt;
  std::string text(kMostAnswerBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got =
        ::read(file->fd, text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;  // a signal: read again
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(file->fd);
  if (filled > kMostAnswerBytes) return std::nullopt;
  text.resize(filled);
  return text;
}

// The platform names of `text`, one a line, blanks around them dropped.
std::vector<std::string> names_of(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() &&
           (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      line.remove_prefix(1);
    }
    if (!is_platform_name(line)) continue;
    names.emplace_back(line);
    lower_ascii(names.back());
  }
  sort_unique(names);
  return names;
}

// Composer's environment for the run: the shell's, each name once with
// its last value, less COMPOSER, which could name a project's manifest.
std::vector<std::string> run_environment(
    const ComposerEnvironment& environment) {
  std::vector<std::string> out;
  std::unordered_map<std::string_view, std::size_t> at;
  for (const std::string& entry : environment.variables) {
    const std::string_view name =
        std::string_view(entry).substr(0, entry.find('='));
    if (name == "COMPOSER") continue;
    if (const auto found = at.find(name); found != at.end()) {
      out[found->second] = entry;
    } else {
      at.emplace(name, out.size());
      out.push_back(entry);
    }
  }
  return out;
}

// Asks the composer at `composer` in a fresh empty folder; nothing where
// it fails, prints no name or cannot be run.
std::optional<std::vector<std::string>> ask_composer(
    const ComposerEnvironment& environment, const std::string& composer) {
  const std::optional<std::string> tmp = absolute_value(environment, "TMPDIR");
  std::string folder = tmp.value_or("/tmp") + "/tabrake-platform-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return std::nullopt;
  const Result<ProgramOutput> output =
      run_program({.argv = {composer, "show", "--platform", "--name-only",
                            "--no-plugins", "--no-interaction"},
                   .environment = run_environment(environment),
                   .directory = folder,
                   .timeout_ms = 2000,
                   .most_output = kMostAnswerBytes});
  ::rmdir(folder.c_str());
  if (!output || output->status != 0) return std::nullopt;
  std::vector<std::string> names = names_of(output->out);
  if (names.empty()) return std::nullopt;
  return names;
}

// Makes the folder `dir` (and the one above it) where missing; whether
// this user may then write in it.
bool writable_folder(const std::string& dir) {
  const std::size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
  }
  ::mkdir(dir.c_str(), 0700);
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Writes `text` to `path` whole or not at all: a file beside it, renamed.
void keep(const std::string& path, const std::string& text) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  const bool written = write_all(fd, text) == 0;
  const bool whole = ::close(fd) == 0 && written;
  if (!whole || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

}  // namespace

std::optional<std::string> platform_stamp(
    const ComposerEnvironment& environment) {
  std::string stamp;
  for (const std::string_view program : {"php", "composer"}) {
    const std::optional<std::string> path = find_on_path(environment, program);
    if (!path) return std::nullopt;
    const std::optional<std::string> line = binary_stamp(*path);
    if (!line) return std::nullopt;
    stamp += std::string(program) + ' ' + *line;
  }
  return stamp;
}

std::vector<std::string> machine_platform_names(
    const ComposerEnvironment& environment) {
  const std::optional<std::string> stamp = platform_stamp(environment);
  const std::optional<std::string> dir = tabrake_cache_dir(environment);
  // Without a folder to keep the answer in, Composer would be asked on
  // every Tab: it is not asked at all.
  if (!stamp || !dir) return {};
  const std::string path = *dir + "/platform-packages";
  const std::string head = std::string(kHeader) + *stamp;
  if (const std::optional<std::string> kept = read_kept(path);
      kept && kept->starts_with(head)) {
    const std::string_view rest = std::string_view(*kept).substr(head.size());
    if (rest.starts_with("ok\n")) return names_of(rest.substr(3));
    if (rest.starts_with("failed ")) {
      const std::string_view digits = rest.substr(7, rest.find('\n') - 7);
      const std::optional<Decimal> when = parse_decimal(digits);
      const auto now = static_cast<std::uint64_t>(std::time(nullptr));
      if (when && now >= when->value &&
          now - when->value < kFailureKeptSeconds) {
        return {};
      }
    }
  }
  // An answer that cannot be kept would be asked for again on every Tab:
  // where the folder cannot be made or written, Composer is not asked.
  if (!writable_folder(*dir)) return {};
  const std::optional<std::string> composer =
      find_on_path(environment, "composer");
  std::optional<std::vector<std::string>> names =
      composer ? ask_composer(environment, *composer) : std::nullopt;
  std::string text = head;
  if (names) {
    text += "ok\n";
    for (const std::string& name : *names) text += name + '\n';
  } else {
    text += "failed " + std::to_string(std::time(nullptr)) + '\n';
  }
  keep(path, text);
  return names.value_or(std::vector<std::string>());
}

}  // namespace tabrake
