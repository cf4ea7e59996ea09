#pragma once

#include "session/core/session_prompts.h"

namespace halvorn {

class SessionCanvas;

/// The system clipboard for a session window's copy and paste. A copy takes the image the
/// canvas already shows when it has it (made anew otherwise).
class WindowClipboard final : public SessionClipboard {
  public:
    explicit WindowClipboard(const SessionCanvas& canvas) : canvas_(canvas) {}

    /// The clipboard's bitmap in straight BGRA, else the first local file copied in a file
    /// manager that decodes as an image (turned as its orientation says).
    HeldPixels Image() override;
    void PutImage(ImageKind kind, const PixelView& pixels) override;

  private:
    const SessionCanvas& canvas_;
};

}  // namespace halvorn
