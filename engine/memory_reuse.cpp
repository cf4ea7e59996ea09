#include "engine/memory_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace halvorn {

void KeepLargeBuffersForReuse() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

void ReturnFreedBuffers() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace halvorn
