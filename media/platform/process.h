// What the process itself uses: heap bytes and the program thread's CPU time.
#pragma once

namespace media {

// Bytes the allocator holds for the program right now.
long long AllocatedBytes();
// Hands free heap pages back to the system; the bytes the heap shrank by.
long long TrimHeap();
// CPU time of the calling thread, in nanoseconds (for profiling).
long long ThreadCpuNs();

}  // namespace media
