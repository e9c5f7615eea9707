#include "composer/names_index_refresh.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/port.h"
#include "base/run_program.h"
#include "base/strings.h"
#include "base/write_all.h"
#include "composer/names_index.h"
#include "composer/tabrake_cache.h"

namespace tabrake {

namespace {

constexpr std::int64_t kSecondsADay = 86400;

// Beyond the timeout: the refresh's own end, should Composer's kill fail
// to end it.
constexpr unsigned kAlarmMargin = 60;

std::string_view variable_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

Result<void> write_file(const std::string& path, std::string_view text) {
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(os_error(errno));
  int error = write_all(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return std::unexpected(os_error(error));
  return {};
}

// The detached process's work: the refresh, its outcome unreported.
void run_refresh(void* context) {
  const auto* refresh = static_cast<const IndexRefresh*>(context);
  ::alarm(static_cast<unsigned>(refresh->timeout_seconds) + kAlarmMargin);
  // Nobody is there to tell: a failed refresh leaves the old index, and
  // the lock file's time says when to try again.
  if (!refresh_names_index(*refresh)) return;
}

}  // namespace

std::optional<std::int64_t> index_max_age(
    const ComposerEnvironment& environment) {
  const std::optional<std::string_view> value =
      environment_value(environment, "TABRAKE_INDEX_MAX_AGE");
  if (!value) return kDefaultIndexMaxAge;
  if (*value == "off") return std::nullopt;
  std::string_view digits = *value;
  std::int64_t unit = 1;
  if (digits.ends_with('d')) {
    digits.remove_suffix(1);
    unit = kSecondsADay;
  }
  const std::optional<Decimal> number = parse_decimal(digits);
  // Some hundred years at most, so that the product stays in range.
  if (!number || number->value > (std::uint64_t{1} << 32)) {
    return kDefaultIndexMaxAge;
  }
  if (number->value == 0) return std::nullopt;
  return static_cast<std::int64_t>(number->value) * unit;
}

std::optional<std::string> composer_on_path(
    const ComposerEnvironment& environment) {
  return find_on_path(environment, "composer");
}

std::vector<std::string> refresh_environment(
    const ComposerEnvironment& environment) {
  std::vector<std::string> entries;
  for (const std::string& entry : environment.variables) {
    const std::string_view name = variable_name(entry);
    if (name.size() == entry.size() || name.empty()) continue;
    // The last value counts, as PHP reads the environment.
    std::erase_if(entries, [&](const std::string& kept) {
      return variable_name(kept) == name;
    });
    // The shell function's request is no business of Composer's.
    if (name == "COMPOSER" || name == "COMPOSER_NO_INTERACTION" ||
        name.starts_with("COMP_") || name.starts_with("TABRAKE_")) {
      continue;
    }
    entries.push_back(entry);
  }
  entries.emplace_back("COMPOSER_NO_INTERACTION=1");
  return entries;
}

void start_index_refresh(const IndexRefresh& refresh,
                         std::int64_t retry_after) {
  struct stat status{};
  const std::int64_t now = std::time(nullptr);
  if (::stat(refresh.lock_path.c_str(), &status) == 0 &&
      now - static_cast<std::int64_t>(status.st_mtime) < retry_after) {
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(
      std::filesystem::path(refresh.folder).parent_path(), ignored);
  ::mkdir(refresh.folder.c_str(), 0700);
  // The lock file's time marks the attempt before the process starts, so
  // that the Tabs that follow start no other.
  const int fd =
      ::open(refresh.lock_path.c_str(),
             O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return;
  ::futimens(fd, nullptr);
  ::close(fd);
  // The detached process reads its own copy of `refresh`.
  port::start_detached(run_refresh,
                       const_cast<void*>(static_cast<const void*>(&refresh)));
}

Result<void> refresh_names_index(const IndexRefresh& refresh) {
  // Held until this process ends, which ends the lock with it however it
  // ends. Kept from Composer by O_CLOEXEC.
  const int lock = ::open(refresh.lock_path.c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return std::unexpected(os_error(errno));
  struct flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(lock, F_SETLK, &whole) != 0) {
    const int error = errno;
    ::close(lock);
    return std::unexpected(os_error(error));
  }
  std::string folder = refresh.folder + "/refresh.XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    const int error = errno;
    ::close(lock);
    return std::unexpected(os_error(error));
  }
  Result<void> manifest_written =
      write_file(folder + "/composer.json", refresh.manifest);
  Result<std::string> listed =
      std::unexpected(Error{"no manifest for Composer"});
  if (manifest_written) {
    std::vector<std::string> argv = {
        refresh.composer, "show",          "--available",  "--name-only",
        "--format=json",  "--no-plugins",  "--no-scripts", "--no-interaction",
        "--no-ansi",      "--working-dir", folder};
    Result<ProgramOutput> run =
        run_program({.argv = std::move(argv),
                     .environment = refresh.environment,
                     .directory = folder,
                     .timeout_ms = refresh.timeout_seconds * 1000,
                     .most_output = kLongestListing});
    if (!run) {
      listed = std::unexpected(std::move(run.error()));
    } else if (run->status != 0) {
      listed = std::unexpected(Error{"Composer failed"});
    } else {
      listed = std::move(run->out);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  Result<void> written =
      listed ? write_names_index(refresh.names_path, listed_names(*listed))
             : std::unexpected(std::move(listed.error()));
  ::close(lock);
  return written;
}

}  // namespace tabrake
