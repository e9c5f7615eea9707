/*
 * Builds zsh's header line for an answer: the kind's tag and label come from a table, BEFORE is
 * checked for bytes a tab-separated field cannot hold, and the path and stamp pairs are appended
 * only when the stamps are keepable.
 */
#include "program/answer_header.h"

namespace tabrake {
namespace {

struct KindLabel {
  NameKind kind;
  std::string_view tag;
  std::string_view label;
};

// zsh's tag and description of each kind of names; every set of packages
// is "packages".
constexpr KindLabel kKindLabels[] = {
    {NameKind::kCommands, "commands", "command"},
    {NameKind::kOptions, "options", "option"},
    {NameKind::kScripts, "scripts", "script"},
    {NameKind::kOptionValues, "option-values", "option value"},
    {NameKind::kSettingKeys, "setting-keys", "setting key"},
    {NameKind::kSettingValues, "setting-values", "setting value"},
    {NameKind::kBinaries, "binaries", "binary"},
    {NameKind::kVersions, "versions", "version"},
};
constexpr KindLabel kPackages = {NameKind::kInstalled, "packages", "package"};

// Any kind missing from the table, kInstalled among them, falls back to the shared "packages"
// entry.
const KindLabel& label_of(NameKind kind) {
  for (const KindLabel& entry : kKindLabels) {
    if (entry.kind == kind) return entry;
  }
  return kPackages;
}

// Rejects any control byte (tab and line feed included) and DEL; empty text fits.
bool fits_a_field(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::string zsh_answer_header(NameKind kind, bool whole,
                              std::string_view before,
                              const FileStamps& stamps) {
  const KindLabel& label = label_of(kind);
  const bool carried = fits_a_field(before);
  std::string line(label.tag);
  line += '\t';
  line += label.label;
  // A BEFORE that does not fit forces "own" even when `whole` is set, and its field is left empty.
  line += whole && carried ? "\twhole\t" : "\town\t";
  if (carried) line += before;
  line += stamps.keepable() ? "\tkeep" : "\tonce";
  // A "once" answer stops after KEEP, with no path pairs.
  if (!stamps.keepable()) return line;
  for (const FileStamps::Entry& entry : stamps.entries()) {
    line += '\t';
    line += entry.path;
    line += '\t';
    line += entry.stamp;
  }
  return line;
}

}  // namespace tabrake
