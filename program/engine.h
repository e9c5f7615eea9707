// The completion engine: what a shell's Composer completion asks of the
// program, answered in one run from the whole command line.
#ifndef TABRAKE_PROGRAM_ENGINE_H_
#define TABRAKE_PROGRAM_ENGINE_H_

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "composer/composer_paths.h"

namespace tabrake {

// The shell whose function runs the program, which decides how candidates
// are written.
enum class Shell : unsigned char { kBash, kZsh, kFish };

// Returns the shell that TABRAKE_SHELL's value `value` names ("bash",
// "zsh" or "fish"), or nothing for any other value and for nullptr: the
// program then serves the plain completion request.
std::optional<Shell> engine_shell(const char* value);

// One request, as the shell's function hands it over.
struct EngineRequest {
  Shell shell = Shell::kBash;
  // COMP_LINE and COMP_POINT (a count of characters); nullptr when unset.
  const char* line = nullptr;
  const char* point = nullptr;
  // COMP_WORDBREAKS, or nullptr for bash's default.
  const char* word_breaks = nullptr;
  // bash's insert-completions (Esc-*, COMP_TYPE 42): readline drops an
  // opening quote before it inserts every candidate, so they are quoted as
  // if none had been typed.
  bool insert_all = false;
  ComposerEnvironment environment;
  // The folder the command runs in, as an absolute path; "" for the
  // process's own working directory.
  std::string working_dir;
  // The time the request starts, against which zsh's stamps tell a file
  // that changed just now; {} for the clock's.
  struct timespec now = {};
};

// What the shell is to do.
enum class EngineStatus : unsigned char {
  kCandidates,   // offer `lines` (possibly none: nothing fits)
  kInOrder,      // offer `lines` in their order (versions, newest first)
  kNotMine,      // ask Composer's own completion
  kDirectories,  // complete directory names itself
};

struct EngineAnswer {
  EngineStatus status = EngineStatus::kNotMine;
  // One candidate a line, without the line feed. bash: the text to insert
  // in place of what readline completes, quoted for where it goes; zsh and
  // fish: the names themselves, every one of the set (the shell matches
  // them against the word and quotes them), a command or option followed
  // by a tab and Composer's own description of it, a script by its
  // scripts-descriptions text (else Composer's), a locked or installed
  // package by its version and description (display_text: one safe line).
  std::vector<std::string> lines;
  // zsh's first line (answer_header.h), for every status; "" for the
  // other shells.
  std::string header;
  // zsh and bash, where the shell's own or Composer's own completion
  // answers: names it must not offer (what composer.json requires, for a
  // new requirement). zsh's come after its header; bash's alone, with
  // the status that hands the word over.
  std::vector<std::string> withheld;
};

// Answers `request`: parses Composer's command line around the cursor,
// decides which names the word takes, and gathers them from the project
// (composer.json, its lock file or the installed packages, Composer's
// home and cache) as Composer finds them. Only names that Composer accepts
// are offered, each once, less those already on the line, in byte order.
// Fails with "Could not get arguments" when COMP_LINE or COMP_POINT is
// unset or not in its form; for every word, where the manifest, or a lock
// file or installed.json that exists, cannot be read through as text
// (check_readable_text); and with the manifest's error where the answer
// needs the manifest and it cannot be read or decoded. A lock file or
// installed.json that does not decode contributes nothing. Takes the
// request's environment over.
Result<EngineAnswer> run_engine(EngineRequest request);

}  // namespace tabrake

#endif  // TABRAKE_PROGRAM_ENGINE_H_
