// What the completion engine needs from a project's manifest besides the
// old mode's names: its requirements, its own name, its scripts and the
// settings of its "config" that the engine follows.
#ifndef TABRAKE_COMPOSER_MANIFEST_FACTS_H_
#define TABRAKE_COMPOSER_MANIFEST_FACTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "composer/decode_manifest.h"

namespace tabrake {

struct ManifestFacts {
  // The member names of "require", then of "require-dev", each in the
  // order the decoded record holds them; none for a section that is not
  // an object.
  std::vector<std::string> requirements;
  // The top-level "name" when it is a string.
  std::optional<std::string> name;
  // The member names of the top-level "scripts" object, in text order,
  // each once.
  std::vector<std::string> scripts;
  // The string members of the top-level "scripts-descriptions" object, by
  // script name.
  std::unordered_map<std::string, std::string> script_descriptions;
  // The "vendor-dir" member of the top-level "config" object, when it is a
  // string.
  std::optional<std::string> vendor_dir;
  // True when the "use-parent-dir" member of the top-level "config" object
  // is false: in Composer's own config.json, never to use the manifest of
  // a parent folder.
  bool parent_dir_refused = false;
};

// Returns the facts of the manifest text `text`, decoded by
// decode_manifest, with its outcome: a text that decode_manifest refuses
// yields that same error. A repeated member counts with its last value, as
// PHP reads it. Strings are read as PHP reads them, except that an escaped
// surrogate without its other half is dropped.
Result<ManifestFacts> read_manifest_facts(std::string text);

// Returns the facts of a record that decode_manifest returned. Borrows
// nothing from it.
ManifestFacts manifest_facts(const ComposerModules& record);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_MANIFEST_FACTS_H_
