#pragma once

#include <functional>
#include <vector>

#include "engine/row_stream.h"

namespace halvorn {

/// Worker threads the engine's stages use. 0 (the default) means every core of the machine;
/// 1 runs every stage on the calling thread. The count never changes a result: every stage
/// gives identical bytes for every thread count. Set it before a run, not during one.
void SetEngineThreads(int count);
/// The thread count in effect: the set count, or the number of cores when none is set.
int EngineThreads();

/// Smallest number of rows a band gets (default 32), so that small images are not cut into
/// bands whose halo costs more than their rows. Tests lower it to 1 to cut small images too.
void SetMinimumBandRows(int rows);
int MinimumBandRows();

/// Columns a row of the screen's wavefront runs ahead between two looks at the row before it
/// (default 128). Tests lower it so that narrow images run on many workers too.
void SetWavefrontColumns(int columns);
int WavefrontColumns();

/// The bands [0, rows) is cut into for `threads` workers: one band for one thread, else at
/// most `threads` × 2 bands, none
/// shorter than MinimumBandRows() and `minimumRows`, in increasing order, covering every row
/// once. The cut depends only on its arguments.
std::vector<RowRange> CutIntoBands(int rows, int threads, int minimumRows);

/// Runs body(band) for each band of CutIntoBands(rows, EngineThreads(), minimumRows), on the
/// engine's threads; returns when all are done. With one band (or one thread) the body runs
/// on the calling thread, in order. Bodies must not share mutable state.
void ForEachBand(int rows, int minimumRows, const std::function<void(RowRange)>& body);

/// Runs body(worker) for worker = 0 .. count − 1 on the engine's threads and returns when all
/// are done; count is capped at EngineThreads(). Workers may start late or one after another
/// on the same thread, so a worker may wait only for work that an already running worker has
/// taken on (for example rows claimed in increasing order from a shared counter).
void RunWorkers(int count, const std::function<void(int worker)>& body);

}  // namespace halvorn
