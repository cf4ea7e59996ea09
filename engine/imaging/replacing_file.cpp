#include "engine/imaging/replacing_file.h"

#include <sys/stat.h>

#include <QFile>

#include <cerrno>
#include <cstring>

namespace halvorn {

namespace {

ImagingResult WriteFailure(const QString& path, const QString& why) {
    ImagingResult result = ImagingResult::Failure(
        ImagingError::WriteFailed, "cannot write " + path.toStdString() + ": " + why.toStdString());
    result.systemReason = why.toStdString();
    return result;
}

}  // namespace

ImagingResult CheckReplaceableTarget(const QString& path) {
    if (path.isEmpty())
        return ImagingResult::Failure(ImagingError::InvalidArgument, "no path");
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return ImagingResult::Failure(ImagingError::NotRegularFile,
                                          path.toStdString() + " is not a regular file");
        }
        return ImagingResult::Success();
    }
    if (errno == ENOENT)
        return ImagingResult::Success();  // a new file (or a link to one yet to be made)
    return WriteFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
}

ImagingResult OpenReplacingFile(QSaveFile& file, const QString& path, QIODevice::OpenMode mode) {
    if (ImagingResult r = CheckReplaceableTarget(path); !r)
        return r;
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | mode))
        return WriteFailure(path, file.errorString());
    return ImagingResult::Success();
}

bool WriteFully(QIODevice& device, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = device.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

ImagingResult CommitReplacingFile(QSaveFile& file, const QString& path, bool complete) {
    if (!complete || file.error() != QFileDevice::NoError) {
        // Without a failed write (an encoder gave up) there is no reason of the system's.
        const bool writeFailed = file.error() != QFileDevice::NoError;
        const QString why = file.errorString();
        file.cancelWriting();
        if (!writeFailed) {
            return ImagingResult::Failure(
                ImagingError::WriteFailed,
                "cannot write " + path.toStdString() + ": the image could not be encoded");
        }
        return WriteFailure(path, why);
    }
    if (!file.commit())
        return WriteFailure(path, file.errorString());
    return ImagingResult::Success();
}

}  // namespace halvorn
