#pragma once

namespace halvorn {

/*
 * Every preview run allocates image-sized buffers (tens of megabytes each) and frees them
 * again. By default the C library maps each such buffer fresh from the system and unmaps it
 * when freed, so every run pays for the page faults and for the system clearing every page,
 * on one core at a time. Programs that run the previews again and again (the window, the
 * command line over several photos, the benchmarks) call this once at start: freed buffers up
 * to 1 GiB are kept for the next run, and free memory at the top of the heap is given back to
 * the system once it exceeds 256 MiB. Does nothing where the C library has no such settings.
 */
void KeepLargeBuffersForReuse();

}  // namespace halvorn
