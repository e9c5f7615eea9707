/*
 * Reads the shell's COMP_POINT and COMP_LINE variables, either possibly null, and passes both to
 * the two-argument form.
 */
#include "completion/completion_word.h"

#include <stdlib.h>

namespace tabrake {

std::optional<std::string> completion_word(const char*, const char*) {
  return std::nullopt;
}

std::optional<std::string> completion_word() {
  return completion_word(getenv("COMP_POINT"), getenv("COMP_LINE"));
}

}  // namespace tabrake
