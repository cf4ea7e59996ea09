#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "documents/atomic_file.h"

#include "documents/file_bytes.h"

namespace halvorn {

/// Parses a document held in memory. The encoding is taken from a byte-order mark (UTF-8,
/// UTF-16 or UTF-32, either byte order) or, without one, from the first characters; text
/// without a mark is UTF-8 even when its declaration names another encoding (a file saved
/// again by a text editor). White space between elements is dropped, comments and processing
/// instructions are kept so that a rewritten file still holds them. No document type is
/// validated and no external entity is fetched.
///
/// Fails (nothing) on any parse error, on a document without exactly one root element, and on
/// text outside the root element.
std::optional<pugi::xml_document> ParseXml(std::span<const std::uint8_t> bytes);

/// Reads the file at `path` (UTF-8) and parses it as ParseXml does. Fails when the path is not
/// a readable regular file, when the file is larger than kMaxDocumentBytes or does not parse.
std::optional<pugi::xml_document> LoadXmlFile(const std::string& path);

/// The bytes of a document file: the byte-order mark FF FE, then UTF-16 little-endian text:
/// the declaration `<?xml version="1.0" encoding="UTF-16" standalone="no"?>`, a line feed, and
/// the document's nodes (any declaration node in the tree is replaced by the line above), one
/// element per line, indented by one tab per level; an element holding only text is written on
/// one line with its text. Lines end with a line feed.
std::vector<std::uint8_t> SerialiseXml(const pugi::xml_document& doc);

/// Writes SerialiseXml(doc) to `path` through WriteFileAtomically (atomic_file.h): true when
/// the whole file was written and replaced the old one; on false an existing file is exactly
/// as it was. A serialised form that would not parse again is not written (false, with no
/// system error in `failure`).
bool WriteXmlFile(const pugi::xml_document& doc, const std::string& path,
                  WriteFailure* failure = nullptr);

}  // namespace halvorn
