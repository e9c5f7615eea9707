#include "program/driver.h"

#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/read_file.h"
#include "composer/decode_manifest.h"
#include "plain/completion_word.h"
#include "plain/composer_location.h"
#include "plain/matching_packages.h"
#include "program/stdout_writer.h"

namespace tabrake {

Result<std::vector<std::string>> answer_request(const char* comp_point,
                                                const char* comp_line) {
  // The request is settled before any file is touched.
  std::optional<std::string> word = completion_word(comp_point, comp_line);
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

  std::vector<std::string> lines = matching_packages(modules->require, *word);
  std::vector<std::string> require_dev =
      matching_packages(modules->require_dev, *word);
  lines.insert(lines.end(), std::make_move_iterator(require_dev.begin()),
               std::make_move_iterator(require_dev.end()));
  return lines;
}

Result<void> run_request() {
  Result<std::vector<std::string>> lines =
      answer_request(std::getenv("COMP_POINT"), std::getenv("COMP_LINE"));
  if (!lines) return std::unexpected(std::move(lines.error()));
  // Every line is known before the first is written, so a failed run never
  // leaves a partial list behind; each goes out whole as it is written.
  for (const std::string& name : *lines) {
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
  Result<EngineAnswer> answer = run_engine(std::move(request));
  if (!answer) return std::unexpected(std::move(answer.error()));
  // zsh's header goes first, whatever the status: before the names to
  // offer or, where zsh's own answers, those it must not offer.
  if (!answer->header.empty()) {
    const bool offered = answer->status == EngineStatus::kCandidates ||
                         answer->status == EngineStatus::kInOrder;
    std::vector<std::string>& after =
        offered ? answer->lines : answer->withheld;
    after.insert(after.begin(), std::move(answer->header));
    if (!offered) write_lines_or_exit(STDOUT_FILENO, after);
  }
  switch (answer->status) {
    case EngineStatus::kNotMine:
      // bash's names to leave out of Composer's own answer (zsh's went
      // with the header).
      if (answer->header.empty()) {
        write_lines_or_exit(STDOUT_FILENO, answer->withheld);
      }
      return kExitNotMine;
    case EngineStatus::kDirectories:
      return kExitDirectories;
    case EngineStatus::kCandidates:
    case EngineStatus::kInOrder:
      break;
  }
  write_lines_or_exit(STDOUT_FILENO, answer->lines);
  return answer->status == EngineStatus::kInOrder ? kExitInOrder : 0;
}

}  // namespace tabrake
