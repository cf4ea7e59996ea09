#pragma once

// Files that replace their target only when complete, for every writer of images and reports.

#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include "engine/imaging/imaging_types.h"

namespace halvorn {

/// Whether `path` may be written over: true when nothing is there yet or when it names a
/// regular file, through any symbolic links. Anything else that exists (a device, a pipe, a
/// socket, a folder) is refused with ImagingError::NotRegularFile; a path that cannot be
/// examined (a component that is no folder, no permission) with WriteFailed and the system's
/// reason. Examines the path without opening it, so that a pipe cannot block.
ImagingResult CheckReplaceableTarget(const QString& path);

/// Opens `file` on a temporary file beside `path` (in the folder of the file a symbolic link
/// names) that replaces the target on CommitReplacingFile and is discarded otherwise, after
/// CheckReplaceableTarget. `mode` adds to WriteOnly (e.g. Unbuffered).
ImagingResult OpenReplacingFile(QSaveFile& file, const QString& path,
                                QIODevice::OpenMode mode = QIODevice::NotOpen);

/// Writes all `size` bytes to `device`. A write taken only in part is carried on with the rest,
/// so that the system call that fails leaves its reason in the device's errorString (Qt reports
/// a short count without one). False when not every byte was taken.
bool WriteFully(QIODevice& device, const char* data, qint64 size);

/// Replaces the target when `complete` (every write was taken in full) and the commit
/// succeeds; otherwise discards the temporary file and reports WriteFailed with the system's
/// reason of the first failed write or of the commit.
ImagingResult CommitReplacingFile(QSaveFile& file, const QString& path, bool complete);

}  // namespace halvorn
