#pragma once

#include <string>

#include "documents/atomic_file.h"
#include "engine/process_parameters.h"

namespace halvorn {

// Parameter files (".hvp") hold one ProcessParameters record. The current form is a document
// `HALVORN-PARAMS` (attribute VERSION) whose child PARAMS302 holds the record as base64. Older
// versions wrote a binary form: a nine-character marker, then the 463 bytes of the record.

/// Writes the current form to `path`; true when the whole file was written. On false an
/// existing file is left as it was and `failure` (when given) says why.
bool WriteParameterFile(const std::string& path, const ProcessParameters& params,
                        WriteFailure* failure = nullptr);

/// Reads either form into `params`; true when a whole record was read. On false `params` is
/// left exactly as it was.
///
/// A file beginning with one of the markers "HVP3.02XX", "HVP3.01XX", "HVP3.10XX" or
/// "HVS3.01XX" (byte for byte) is binary: the record is the 463 bytes at offset 9, later
/// bytes are ignored, and a file shorter than 472 bytes fails without being parsed as XML.
/// Any other file is parsed as a document and the first PARAMS302 element anywhere in it is
/// taken, whatever the root element is called, so session and preferences files also load.
/// Its text must decode to exactly 463 bytes.
bool ReadParameterFile(const std::string& path, ProcessParameters& params);

}  // namespace halvorn
