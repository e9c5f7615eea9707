// The binaries that `composer exec` runs: the entries of the project's bin
// directory and the project's own "bin" files, found as Composer finds
// them, without opening any of them.
#ifndef TABRAKE_COMPOSER_EXEC_BINARIES_H_
#define TABRAKE_COMPOSER_EXEC_BINARIES_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file_stamp.h"
#include "composer/composer_paths.h"
#include "composer/project.h"

namespace tabrake {

// The most entries one listing of a bin directory reads.
inline constexpr std::size_t kBinEntryBudget = 10000;

// Returns the bin directory as Composer's Config::get("bin-dir") gives it:
// $COMPOSER_BIN_DIR when set; else `manifest_bin_dir` (the manifest's
// config "bin-dir"), else "{$vendor-dir}/bin", with "{$vendor-dir}"
// replaced by `vendor_dir` (vendor_dir's answer for the project),
// trailing slashes dropped, and a relative path joined to `project_dir`
// as vendor_dir joins it. Nothing where the value needs a vendor folder
// and `vendor_dir` is nothing, or refers to another setting.
std::optional<std::string> bin_dir(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& vendor_dir, std::string_view project_dir,
    const std::optional<std::string>& manifest_bin_dir);

// Returns true when `name` is safe to offer as a binary's name: 1 to 255
// bytes of ASCII letters, digits and "._+-@:,=~%", not starting with "-".
// Anything else (spaces, quotes, control bytes, other encodings) is never
// offered.
bool is_binary_name(std::string_view name);

// Returns what ExecCommand offers: the entries of `bin_dir` as PHP's
// glob("bin_dir/*") lists them (every kind of entry, hidden ones left out,
// sorted as bytes), then the last path component of each of `own_bins`
// (the manifest's "bin"), leaving out a name that is the one just before
// it with ".bat" appended, as Composer skips Windows' copies. Names that
// is_binary_name refuses are dropped. Entries are never opened or
// followed; at most `entry_budget` are read.
std::vector<std::string> exec_binaries(
    std::string_view bin_dir, std::span<const std::string> own_bins,
    std::size_t entry_budget = kBinEntryBudget);

// Returns exec's binaries for `project`: its bin folder (bin_dir, with the
// manifest's config.bin-dir) and the manifest's own "bin" files. Fails
// with the manifest's error, as Composer's own needs the manifest. With
// `stamps`, stamps the bin folder, or refuses where there is none.
Result<std::vector<std::string>> project_binaries(Project& project,
                                                  FileStamps* stamps);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_EXEC_BINARIES_H_
