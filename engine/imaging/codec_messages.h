#pragma once

// The image libraries behind Qt's readers and writers kept from printing lines of their own.

class QImageReader;
class QImageWriter;

namespace halvorn {

/// Silences what the image libraries would print on the error stream (libtiff's errors and
/// warnings, Qt's notes in its "qt.gui.imageio" categories: "libpng warning", "Bogus message
/// code", "Corrupt JPEG data"): every failure reaches the caller as an ImagingResult, which
/// says it in the program's own words. Call with the reader or writer before it reads or
/// writes; it makes sure the format's plug-in is loaded. The effect lasts for the process.
void QuietImageCodecs(QImageReader& reader);
void QuietImageCodecs(QImageWriter& writer);

}  // namespace halvorn
