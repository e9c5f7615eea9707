// One completion request, from the environment to the candidate lines.
#ifndef TABRAKE_PROGRAM_DRIVER_H_
#define TABRAKE_PROGRAM_DRIVER_H_

#include <string>
#include <vector>

#include "base/error.h"
#include "program/engine.h"

namespace tabrake {

// Runs one request: takes the completion word, reads and decodes the
// manifest, and writes the selected names to standard output. Writes
// nothing on failure and returns the error that ended the run.
Result<void> run_request();

// The plain request's candidate lines for the values of COMP_POINT and
// COMP_LINE (nullptr when unset), in the working directory: the selected
// names of "require", then those of "require-dev". Reads the manifest and
// writes nothing; fails with the error that ends the run.
Result<std::vector<std::string>> answer_request(const char* comp_point,
                                                const char* comp_line);

// The exit statuses of a shell's request beyond 0 (candidates written) and
// 1 (an error): the word is not the engine's to answer, the word is a
// directory, and candidates written in the order to show them in, which
// the shell is not to sort (bash and fish; zsh reads the kind from its
// header).
inline constexpr int kExitNotMine = 3;
inline constexpr int kExitDirectories = 4;
inline constexpr int kExitInOrder = 5;

// Runs one request of `shell`'s completion function, with the environment
// `envp` (environ's form): answers it with run_engine, writes the lines to
// standard output at once, and returns the exit status; writes nothing on
// failure and returns the error that ended the run.
Result<int> run_shell_request(Shell shell, const char* const* envp);

}  // namespace tabrake

#endif  // TABRAKE_PROGRAM_DRIVER_H_
