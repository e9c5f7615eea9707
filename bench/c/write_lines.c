/* The floor of a run that prints: a static C program that writes the same
 * lines as tabrake, one write(2) per line, as line-buffered output does.
 * lines.inc (made by the scripts) holds one string literal per line. */
#include <string.h>
#include <unistd.h>

static const char* const kLines[] = {
#include "lines.inc"
};

int main(void) {
  for (size_t i = 0; i < sizeof kLines / sizeof kLines[0]; ++i) {
    if (write(1, kLines[i], strlen(kLines[i])) < 0) return 101;
  }
  return 0;
}
