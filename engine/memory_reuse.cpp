#include "engine/memory_reuse.h"

// Any C library header says which C library this is (__GLIBC__); none of the project's does.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace halvorn {

void KeepLargeBuffersForReuse() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // One heap for every thread: the heaps of other threads are never cut back at their top,
    // so buffers freed there (a session's worker makes its images) would stay resident for
    // good. Small blocks still come from each thread's own cache without a lock.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreedBuffers() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace halvorn
