/*
 * Implements the real-shell fixture and its helpers. Each start_* writes an rc file that sets a
 * known prompt and defines a composer function printing its arguments between "ARGS:" and ":END".
 * start then runs the shell on a PtySession in the project and waits for that prompt. Each check
 * notes the output's length before typing, types its keys, finds its end by a marker after that
 * offset, and then waits for the prompt again so the next keys reach the shell's line editor.
 * start sets prompt_ and run_finished reads it, so a shell must be started before words_after or
 * shown_after is used.
 */
#include "tests/shell_session.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

namespace tabrake::test_util {
namespace {

// Ends a listing check: clears the line (^E to its end, ^U back to its
// start) and runs `composer listed`, whose output marks the point by which
// the shell has shown everything before it.
constexpr std::string_view kClearAndMark =
    "\x05\x15"
    "composer listed\r";
// What the composer function prints when kClearAndMark calls it with the single word "listed". The
// echoed command line never holds this text, so finding it proves the command ran.
constexpr std::string_view kMark = "ARGS:listed:END";
// No names index is refreshed under a test: a refresh would ask the
// network for Packagist's names and change later answers.
constexpr const char* kNoIndexRefresh = "TABRAKE_INDEX_MAX_AGE=off";

}  // namespace

// Everything before the last slash: "/usr/bin/tabrake" gives "/usr/bin". With no slash, rfind
// gives npos and the whole path comes back.
std::string directory_of(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

std::string find_program(const std::string& name) {
  const char* path = getenv("PATH");
  // /usr/bin and /bin are searched after the test's PATH, so a program is still found when PATH is
  // unset or sparse.
  std::string dirs =
      std::string(path != nullptr ? path : "") + ":/usr/bin:/bin";
  std::size_t start = 0;
  // "<=" lets the loop look at the element after a trailing colon; with end at npos it stops once
  // start passes the string's end.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    // An empty entry, as in "a::b", is skipped rather than tried as "/name".
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

ProcessResult run(const std::string& program,
                  const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const std::string& cwd) {
  ProcessOptions options;
  options.args = args;
  const char* path = getenv("PATH");
  // A fresh environment, not the test's own: PATH, the C locale and no index refresh. The caller's
  // entries follow.
  options.env = {
      "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
      "LC_ALL=C", kNoIndexRefresh};
  options.env.insert(options.env.end(), env.begin(), env.end());
  options.cwd = cwd;
  return run_process(program, options);
}

// If several names end in `suffix`, the last one readdir returns wins. An unopenable directory or
// no match gives "".
std::string find_file(const std::string& dir, std::string_view suffix) {
  std::string found;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return found;
  while (dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.ends_with(suffix)) found = dir + "/" + std::string(name);
  }
  closedir(listing);
  return found;
}

std::string missing(const std::string& program) {
  return "*** " + program +
         " is not installed: its real-shell completion test cannot run "
         "(scripts/setup.sh installs it) ***";
}

std::vector<std::string> bash_listed(const std::string& shown) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < shown.size()) {
    std::size_t end = shown.find('\n', start);
    if (end == std::string::npos) end = shown.size();
    lines.push_back(shown.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> listed;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with("bash-test$ ")) break;
    listed.push_back(lines[i]);
  }
  return listed;
}

void ShellSessionTest::SetUp() {
  // The shells are started in project_, so each one sees kManifest as its composer.json.
  project_ = dir_.path() + "/project";
  home_ = dir_.path() + "/home";
  make_dirs(project_);
  make_dirs(home_);
  write_file(project_ + "/composer.json", kManifest);
}

std::vector<std::string> ShellSessionTest::environment(
    std::string_view term, const std::string& bin_dir) const {
  // HOME points at the private home, so no rc or history file of the user running the tests is
  // read or written.
  return {"PATH=" + bin_dir + ":/usr/local/bin:/usr/bin:/bin", "HOME=" + home_,
          "TERM=" + std::string(term), "LANG=C.UTF-8", kNoIndexRefresh};
}

std::unique_ptr<PtySession> ShellSessionTest::start(
    const std::vector<std::string>& argv, const std::vector<std::string>& env,
    const std::string& prompt) {
  auto session = std::make_unique<PtySession>(argv, env, project_);
  if (!session->error().empty()) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << session->error();
    return nullptr;
  }
  // prompt_ holds the most recently started shell's prompt. run_finished waits for it after every
  // command.
  prompt_ = prompt;
  // Waits from byte 0, since nothing has been read from this session yet.
  if (!session->wait_for(prompt, 0)) {
    ADD_FAILURE() << argv[0] << " showed no prompt:\n"
                  << plain_text(session->output());
    return nullptr;
  }
  return session;
}

std::unique_ptr<PtySession> ShellSessionTest::start_bash(
    const std::string& rc, const std::string& bin_dir,
    const std::vector<std::string>& more_env) {
  std::string bash = find_program("bash");
  // Returns null without recording a failure, unlike start. Callers check for bash first and skip.
  if (bash.empty()) return nullptr;
  std::string rc_path = dir_.path() + "/bashrc";
  // bell-style none keeps bell bytes out of the output. IFS='|' makes "$*" join the arguments with
  // "|", as in "update|monolog/monolog".
  write_file(rc_path,
             "PS1='bash-test$ '\n"
             "bind 'set completion-display-width 0'\n"
             "bind 'set completion-query-items 0'\n"
             "bind 'set page-completions off'\n"
             "bind 'set bell-style none'\n"
             "composer() { local IFS='|'; printf 'ARGS:%s:END\\n' \"$*\"; }\n"
             "composer.phar() { composer \"$@\"; }\n" +
                 rc);
  std::vector<std::string> env = environment("dumb", bin_dir);
  env.insert(env.end(), more_env.begin(), more_env.end());
  return start({bash, "--noprofile", "--rcfile", rc_path, "-i"}, env,
               "bash-test$ ");
}

std::unique_ptr<PtySession> ShellSessionTest::start_zsh(const std::string& rc) {
  std::string zsh = find_program("zsh");
  if (zsh.empty()) return nullptr;
  std::string zdotdir = dir_.path() + "/zdotdir";
  make_dirs(zdotdir);
  // %# shows % or # depending on privileges, so start waits only for "zsh-test".
  write_file(zdotdir + "/.zshrc",
             "PS1='zsh-test%# '\n"
             "unsetopt beep\n"
             "composer() { local IFS='|'; print -r -- \"ARGS:$*:END\"; }\n"
             "composer.phar() { composer \"$@\"; }\n" +
                 rc);
  std::vector<std::string> env =
      environment("xterm", directory_of(TABRAKE_BINARY));
  env.push_back("ZDOTDIR=" + zdotdir);
  // -d: no global rc files, only ours.
  return start({zsh, "-d", "-i"}, env, "zsh-test");
}

std::unique_ptr<PtySession> ShellSessionTest::start_fish(
    const std::string& rc) {
  std::string fish = find_program("fish");
  if (fish.empty()) return nullptr;
  std::string rc_path = dir_.path() + "/config.fish";
  write_file(rc_path,
             "function fish_prompt; printf 'fish-test> '; end\n"
             "set -g fish_greeting\n"
             "function composer\n"
             "  printf 'ARGS:%s:END\\n' (string join '|' -- $argv)\n"
             "end\n"
             "function composer.phar; composer $argv; end\n" +
                 rc);
  // --no-config keeps the user's and the system's config out, and --init-command sources only this
  // rc. Setting fish_greeting empty keeps a greeting out of the output.
  return start({fish, "--no-config", "--interactive", "--init-command",
                "source " + rc_path},
               environment("xterm", directory_of(TABRAKE_BINARY)),
               "fish-test> ");
}

std::string ShellSessionTest::words_after(PtySession& shell,
                                          const std::string& line) const {
  // Only output after this offset belongs to this line, so earlier checks on the same shell cannot
  // match.
  std::size_t from = shell.output().size();
  EXPECT_TRUE(shell.type(line + "\r"));
  std::size_t end = run_finished(shell, from, ":END");
  std::string text = plain_text(shell.output().substr(from, end - from));
  // The last "ARGS:" is the function's output. The text ends where ":END" begins, so
  // "…ARGS:update|php" gives "update|php". With no "ARGS:", the result is "".
  std::size_t begin = text.rfind("ARGS:");
  if (begin == std::string::npos) return "";
  return text.substr(begin + 5);
}

std::string ShellSessionTest::shown_after(PtySession& shell,
                                          const std::string& keys) const {
  std::size_t from = shell.output().size();
  EXPECT_TRUE(shell.type(keys));
  // ^E^U clears whatever completion left on the line, so the mark command receives only "listed".
  EXPECT_TRUE(shell.type(kClearAndMark));
  std::size_t end = run_finished(shell, from, kMark);
  return plain_text(shell.output().substr(from, end - from));
}

// Typing before the prompt is back would reach the terminal while the shell
// is not reading it: the terminal's own line editing would then take the
// keys (^U erasing what was typed, Tab staying a plain character).
std::size_t ShellSessionTest::run_finished(PtySession& shell, std::size_t from,
                                           std::string_view marker) const {
  // When the marker never shows, the failure is recorded and the end of the output is returned, so
  // callers still get everything shown.
  if (!shell.wait_for(marker, from)) {
    ADD_FAILURE() << "no " << marker << " in:\n"
                  << plain_text(shell.output().substr(from));
    return shell.output().size();
  }
  // wait_for has seen the marker, so find gives its first position from `from`.
  std::size_t end = shell.output().find(marker, from);
  // Waits for the prompt from the marker on, not from `from`, so the prompt drawn before the
  // command cannot satisfy it.
  EXPECT_TRUE(shell.wait_for(prompt_, end))
      << "no prompt after the command:\n"
      << plain_text(shell.output().substr(end));
  return end;
}

void ShellSessionTest::expect_lines(PtySession& shell,
                                    const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    // Names the typed line in any failure inside the loop.
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(words_after(shell, c.typed), c.words);
  }
}

}  // namespace tabrake::test_util
