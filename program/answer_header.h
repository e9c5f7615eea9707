// zsh's first line of an answer: what the shell needs to use the answer
// without any rule of Composer's in shell. Tab-separated fields:
//
//   TAG  LABEL  ANSWER  BEFORE  KEEP  [PATH  STAMP]...
//
// TAG and LABEL name the kind of names for zsh's tags and its listing
// ("setting-keys", "setting key"); ANSWER is "whole" where the lines are
// the whole answer (zsh offers them and skips its own _composer), "own"
// where zsh's own completion is to answer, and the lines are then names it
// must not offer; BEFORE is the text of the word that comes before a name
// ("--format=" of "--format=js"), empty for none; KEEP is "keep" where the
// answer may be given again while every PATH's STAMP (file_stamp_text, or
// "-") is what zsh's `zstat -F '%s.%N'` shows, "once" where it may not.
#ifndef TABRAKE_PROGRAM_ANSWER_HEADER_H_
#define TABRAKE_PROGRAM_ANSWER_HEADER_H_

#include <string>
#include <string_view>

#include "base/file_stamp.h"
#include "command_line/argument_sets.h"

namespace tabrake {

// Returns the header line, without its line feed, for names of `kind`;
// `whole` as ANSWER says. A BEFORE that a tab-separated line cannot hold
// safely makes the answer zsh's own: zsh could not tell where names
// start.
std::string zsh_answer_header(NameKind kind, bool whole,
                              std::string_view before,
                              const FileStamps& stamps);

}  // namespace tabrake

#endif  // TABRAKE_PROGRAM_ANSWER_HEADER_H_
