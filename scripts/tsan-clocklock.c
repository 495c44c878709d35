/* For ThreadSanitizer builds only (scripts/sanitize.sh links it into every
 * program there). libstdc++ takes std::timed_mutex and
 * std::recursive_timed_mutex with pthread_mutex_clocklock, which this
 * ThreadSanitizer does not intercept: it then reports each unlock as the
 * unlock of an unlocked mutex and misses the order the lock gives. This
 * definition takes the lock through pthread_mutex_timedlock, which it
 * does intercept, with the same deadline. */
#define _GNU_SOURCE
#include <pthread.h>
#include <time.h>

int pthread_mutex_clocklock(pthread_mutex_t* aMutex, clockid_t aClock, const struct timespec* aDeadline) {
  if (aClock == CLOCK_REALTIME) return pthread_mutex_timedlock(aMutex, aDeadline);
  struct timespec now, realNow, deadline;
  clock_gettime(aClock, &now);
  clock_gettime(CLOCK_REALTIME, &realNow);
  long long left = (long long)(aDeadline->tv_sec - now.tv_sec) * 1000000000LL + (aDeadline->tv_nsec - now.tv_nsec);
  if (left < 0) left = 0;
  const long long end = (long long)realNow.tv_nsec + left % 1000000000LL;
  deadline.tv_sec = realNow.tv_sec + (time_t)(left / 1000000000LL) + (time_t)(end / 1000000000LL);
  deadline.tv_nsec = (long)(end % 1000000000LL);
  return pthread_mutex_timedlock(aMutex, &deadline);
}
