// Heap figures and trimming from glibc's allocator; thread CPU time from the
// POSIX clock.
#include "media/platform/process.h"

#include <malloc.h>
#include <time.h>

namespace media {

long long AllocatedBytes() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.uordblks + mi.hblkhd);
}

long long TrimHeap() {
  const struct mallinfo2 before = mallinfo2();
  malloc_trim(0);
  const struct mallinfo2 after = mallinfo2();
  const long long freed = static_cast<long long>(before.arena + before.hblkhd) -
                          static_cast<long long>(after.arena + after.hblkhd);
  return freed > 0 ? freed : 0;
}

long long ThreadCpuNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace media
