#include "program/driver.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "command_line/completion_word.h"
#include "command_line/matching_packages.h"
#include "composer/composer_location.h"
#include "composer/decode_manifest.h"
#include "composer/read_file.h"
#include "program/stdout_writer.h"

namespace tabrake {

Result<void> run_request() {
  // The request is settled before any file is touched.
  std::optional<std::string> word = completion_word();
  if (!word) return std::unexpected(Error{std::string(kNoArguments)});

  Result<std::string> text = read_manifest("composer.json");
  if (!text) {
    // Whatever kept the working directory's own manifest from being read,
    // the search one level down takes over and that failure is dropped.
    Result<std::string> path = get_composer_location();
    if (!path) return std::unexpected(std::move(path.error()));
    text = read_manifest(path->c_str());
    if (!text) return std::unexpected(std::move(text.error()));
  }

  // The record takes the text over and borrows its names from it.
  Result<ComposerModules> modules = decode_manifest(std::move(*text));
  if (!modules) return std::unexpected(std::move(modules.error()));

  // Both lists are complete before the first line is written, so a failed
  // run never leaves a partial list behind.
  std::vector<std::string> require = matching_packages(modules->require, *word);
  std::vector<std::string> require_dev =
      matching_packages(modules->require_dev, *word);

  for (const std::string& name : require) {
    write_line_or_exit(STDOUT_FILENO, name);
  }
  for (const std::string& name : require_dev) {
    write_line_or_exit(STDOUT_FILENO, name);
  }
  return {};
}

Result<int> run_shell_request(Shell shell, const char* const* envp) {
  EngineRequest request;
  request.shell = shell;
  request.line = std::getenv("COMP_LINE");
  request.point = std::getenv("COMP_POINT");
  request.word_breaks = std::getenv("COMP_WORDBREAKS");
  request.insert_all = shell == Shell::kBash &&
                       std::string_view(std::getenv("COMP_TYPE") != nullptr
                                            ? std::getenv("COMP_TYPE")
                                            : "") == "42";
  request.environment = composer_environment(envp);
  Result<EngineAnswer> answer = run_engine(request);
  if (!answer) return std::unexpected(std::move(answer.error()));
  switch (answer->status) {
    case EngineStatus::kNotMine:
      return kExitNotMine;
    case EngineStatus::kDirectories:
      return kExitDirectories;
    case EngineStatus::kCandidates:
      break;
  }
  write_lines_or_exit(STDOUT_FILENO, answer->lines);
  return 0;
}

}  // namespace tabrake
