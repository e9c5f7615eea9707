// The setting keys that `composer config <Tab>` offers: Composer's own
// settings, its default repositories and the package properties that
// `config` edits, with the keys that the project's, the global and the
// auth files set.
#ifndef TABRAKE_COMMAND_LINE_CONFIG_KEYS_H_
#define TABRAKE_COMMAND_LINE_CONFIG_KEYS_H_

#include <string>
#include <vector>

#include "base/file_stamp.h"
#include "composer/project.h"
#include "json/json_value.h"

namespace tabrake {

// The decoded files that Composer's `config` reads for its keys, each
// nullptr when missing or unreadable. Under --global, `file` and
// `file_auth` are the global config.json and auth.json once more, as
// Composer reads them a second time.
struct ConfigKeySources {
  const JsonValue* global_config = nullptr;  // COMPOSER_HOME/config.json
  const JsonValue* global_auth = nullptr;    // COMPOSER_HOME/auth.json
  const JsonValue* file = nullptr;       // composer.json, or the file of --file
  const JsonValue* file_auth = nullptr;  // the auth.json beside `file`
  bool unset = false;                    // --unset was given
};

// Returns the keys, sorted as bytes and each once, as Composer's
// suggestion for the setting key builds them (the prefix of the word is
// left to the caller): the settings of the merged configuration, their
// object members below them ("platform.php", "allow-plugins.x/y"; lists
// are not entered), "repositories.NAME" for each repository that is left
// enabled (a list's entries by their index), every package property and
// the members of those that `file` holds. With `unset`, only the settings
// and repositories that `file` or `file_auth` set, with `file`'s package
// properties. The caller gives nothing under --auth, --list and --editor,
// where Composer offers none.
std::vector<std::string> config_setting_keys(const ConfigKeySources& sources);

// Returns config_setting_keys for `project` from the files Composer's own
// reads: the global config.json and auth.json, and the manifest and the
// auth.json beside it, or with `global` (--global) the global ones again;
// `unset` for --unset. With `stamps`, stamps each file before it is read.
std::vector<std::string> project_setting_keys(Project& project, bool global,
                                              bool unset, FileStamps* stamps);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_CONFIG_KEYS_H_
