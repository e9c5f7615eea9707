/* The floor of a threaded run: a static C program that starts one thread per
 * processor it may run on (its affinity mask, as tabrake counts them), each
 * doing nothing, and joins them. */
#define _GNU_SOURCE
#include <pthread.h>
#include <sched.h>

static void* nothing(void* arg) { return arg; }

int main(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  pthread_t threads[CPU_SETSIZE];
  for (int i = 0; i < count; ++i) {
    if (pthread_create(&threads[i], NULL, nothing, NULL) != 0) return 1;
  }
  for (int i = 0; i < count; ++i) pthread_join(threads[i], NULL);
  return 0;
}
