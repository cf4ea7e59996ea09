// Options read by the address and leak sanitizers when the tests are built with them; unused
// otherwise.
//
// Qt's PNG encoder does not free its row-pointer array when a write fails part-way, which
// the failed-write test provokes. The leak is matched on the Qt entry point, and Qt is built
// without frame pointers, so allocation stacks are unwound fully to reach it. The HEVC encoder
// that makes the HEIF test files keeps a block of every encoder it opens.

extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:QImageWriter::write\n"
           "leak:x265_encoder_open\n";
}
