#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvorn {

/// Texts are held as UTF-8. Their length limits count UTF-16 code units, as the text buffers of
/// the language libraries always have: one unit per code point up to U+FFFF, two above.

/// Length of a valid UTF-8 sequence that starts at `text[index]` (1 to 4), or 0 when the bytes
/// there are no valid sequence (stray continuation byte, overlong form, surrogate, above
/// U+10FFFF, or cut short by the end of the text). `index` < text.size().
std::size_t Utf8SequenceLength(std::string_view text, std::size_t index);

/// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

/// UTF-16 code units `text` takes. A byte that starts no valid sequence counts as one unit
/// (it decodes to one replacement character).
std::size_t Utf16Length(std::string_view text);

/// The longest prefix of `text` that takes at most `maxUnits` UTF-16 code units and ends on a
/// code-point boundary: a sequence is never cut, and a code point above U+FFFF whose two units
/// would straddle the limit is left out whole.
std::string_view CutToUtf16Units(std::string_view text, std::size_t maxUnits);

/// Each byte taken as one character U+0000..U+00FF, encoded as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace halvorn
