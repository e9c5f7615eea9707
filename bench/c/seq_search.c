/* The sequential search that tabrake's threaded one is measured against:
 * one readdir + stat loop over the working directory, stopping at the first
 * "<entry>/composer.json" that is a regular file. Hidden entries are
 * skipped, as in tabrake. Prints the path found; exit status 1 when none. */
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int main(void) {
  DIR* dir = opendir(".");
  if (dir == NULL) return 1;
  char path[512];
  struct dirent* entry;
  struct stat status;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    snprintf(path, sizeof path, "%s/composer.json", entry->d_name);
    if (stat(path, &status) == 0 && S_ISREG(status.st_mode)) {
      printf("%s\n", path);
      return 0;
    }
  }
  return 1;
}
