// The thread count of the engine for a run of this test program: HALVORN_TEST_THREADS=N runs
// every stage on N threads and cuts even the small images of the tests into bands, wavefront
// spans and file blocks, so that the same cases check the parallel paths. Unset: the machine's
// cores with the engine's usual cuts.

#include <cstdlib>
#include <string>

#include "engine/file_stages.h"
#include "engine/parallel.h"
#include "engine/screen.h"

namespace halvorn::testing {
namespace {

const bool kThreadsSet = [] {
    const char* text = std::getenv("HALVORN_TEST_THREADS");
    if (!text || !*text)
        return false;
    SetEngineThreads(std::stoi(text));
    SetMinimumBandRows(1);
    SetWavefrontColumns(3);
    SetFileBlockBytes(1);
    SetScreenBlockRows(3);
    return true;
}();

}  // namespace
}  // namespace halvorn::testing
