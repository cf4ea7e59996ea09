#include "documents/localisation/file_helpers.h"

#include <limits>

#include "documents/file_bytes.h"

namespace halvorn {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const auto read = ReadFilePrefix(path, std::numeric_limits<std::size_t>::max());
    if (!read)
        return false;
    bytes.assign(read->begin(), read->end());
    return true;
}

}  // namespace halvorn
