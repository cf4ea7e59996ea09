#pragma once

namespace halvorn {

/*
 * Every preview run allocates image-sized buffers (tens of megabytes each) and frees them
 * again. By default the C library maps each such buffer fresh from the system and unmaps it
 * when freed, so every run pays for the page faults and for the system clearing every page,
 * on one core at a time. Programs that run the previews again and again (the window, the
 * command line over several photos, the benchmarks) call this once at start: buffers up to
 * 1 GiB come from the heap, and freed memory is given back to the system once more than 1 GiB
 * of it lies at the top of the heap. Every thread shares that one heap, so that
 * ReturnFreedBuffers can give back what any of them freed. Does nothing where the C library
 * has no such settings.
 */
void KeepLargeBuffersForReuse();

/// Gives the freed memory the heap keeps back to the system, for when a large piece of work is
/// over for good (a session window closed).
void ReturnFreedBuffers();

}  // namespace halvorn
