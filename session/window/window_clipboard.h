#pragma once

#include "session/core/session_prompts.h"

namespace halvorn {

class SessionCanvas;

/// The system clipboard for a session window's copy and paste. A copy takes the image the
/// canvas already shows when it has it (made anew otherwise).
class WindowClipboard final : public SessionClipboard {
  public:
    explicit WindowClipboard(const SessionCanvas& canvas) : canvas_(canvas) {}

    /// The clipboard's image in straight BGRA: encoded bytes another program offers (PNG, BMP,
    /// TIFF, JPEG), else an image this program put there, else the first local file copied in
    /// a file manager that decodes as an image (turned as its orientation says). Each is held
    /// to the size rule of files: an image over it is reported too large, not absent.
    HeldPixels Image() override;
    void PutImage(ImageKind kind, const PixelView& pixels) override;

  private:
    const SessionCanvas& canvas_;
};

}  // namespace halvorn
