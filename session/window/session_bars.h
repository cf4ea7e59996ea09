#pragma once

#include <array>
#include <optional>

#include "session/core/image_kind.h"
#include "session/window/view_geometry.h"

namespace halvorn {

/// One button of a bar: whether it can be clicked and whether it is shown pressed.
struct BarSlot {
    bool enabled = false;
    bool marked = false;
};

/// The buttons of the two bars above the views. The left bar: 0 clone, 1 show/hide the lower
/// panel, 2 reserved (never shown), 3 to 6 the four images, 7 cycle. The right bar (split only):
/// 0 to 3 the four images, 4 cycle. Icon i of the strips belongs to left slot i; right slot j
/// uses icon j + 3.
class SessionBars {
  public:
    static constexpr int kLeftSlots = 8;
    static constexpr int kRightSlots = 5;
    static constexpr int kReservedSlot = 2;
    static constexpr double kButtonWidth = 24.0;
    static constexpr double kButtonAdvance = 26.0;
    static constexpr double kButtonGap = 2.0;
    static constexpr double kGroupGap = 12.0;

    /// At creation only left slots 0 and 1 are enabled.
    SessionBars();

    std::array<BarSlot, kLeftSlots> left;
    std::array<BarSlot, kRightSlots> right;

    /// A photograph was opened or pasted: the original, grayscale, engraved and cycle slots of
    /// both bars are enabled (the simulated ones follow the previews).
    void EnableForOpenedImage();
    /// After a regeneration or a final process: the engraved and simulated slots follow the
    /// in-memory results (a right slot is enabled again only while split).
    void FollowPreviews(bool hasEngraved, bool hasSimulated, bool split);
    /// After a session file was loaded or a session cloned.
    void EnableForSession(bool hasImage, bool hasEngraved, bool hasSimulated);
    /// Only the shown image's slot is marked in each bar.
    void MarkImages(ImageKind leftImage, ImageKind rightImage);
    /// Slot 1 shows whether a lower panel is visible; Display Info disables it.
    void SetLowerPanel(bool visible, bool enabled);

    /// Hit rectangle of left slot `slot` (empty for the reserved slot).
    static ViewRect LeftSlotRect(int slot);
    /// Hit rectangle of right slot `slot` for a right view starting at `rightViewLeft`.
    static ViewRect RightSlotRect(int slot, double rightViewLeft);
    /// x of the separator after left slot 1 (index 0) and 7 (index 1).
    static double LeftSeparatorX(int index);

    struct Hit {
        bool rightBar = false;
        int slot = 0;
    };
    /// The slot under (x, y): left slots first, then the right ones when split.
    static std::optional<Hit> HitTest(double x, double y, bool split, double rightViewLeft);

    /// The image a cycle button shows next: the engraved one after the grayscale one, else
    /// the grayscale one.
    static ImageKind CycleFrom(ImageKind shown) {
        return shown == ImageKind::Grayscale ? ImageKind::Engraved : ImageKind::Grayscale;
    }
};

}  // namespace halvorn
