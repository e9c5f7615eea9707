// The tabrake executable: start-up, one completion request, the report.
#include <stdio.h>

#include "completion/driver.h"

int main() {
  tabrake::Result<void> result = tabrake::main();
  if (result) return 0;
  fprintf(stderr, "Error: %s\n", result.error().message.c_str());
  return 1;
}
