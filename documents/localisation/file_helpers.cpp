#include "documents/localisation/file_helpers.h"

#include <limits>

#include "documents/file_bytes.h"

namespace halvorn {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // The language list and the hand-off file are small; anything past the documents' limit
    // is refused rather than read and copied whole.
    const auto read = ReadFilePrefix(path, kMaxDocumentBytes + 1);
    if (!read || read->size() > kMaxDocumentBytes)
        return false;
    bytes.assign(read->begin(), read->end());
    return true;
}

}  // namespace halvorn
