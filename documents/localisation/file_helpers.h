#pragma once

/// Small file helpers of the localisation code.

#include <string>
#include <string_view>

#include "documents/atomic_file.h"

namespace halvorn {

/// The whole file at `path` into `bytes`; false (bytes empty) when it is no readable regular file
/// or is larger than the documents' limit (kMaxDocumentBytes).
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace halvorn
