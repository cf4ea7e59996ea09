#include "session/window/session_bars.h"

namespace halvorn {

namespace {

constexpr int kLeftImageSlot = 3;  // left slot of ImageKind::Original
constexpr int kLeftCycle = 7;
constexpr int kRightCycle = 4;

int LeftSlotOf(ImageKind kind) {
    return kLeftImageSlot + static_cast<int>(kind);
}
int RightSlotOf(ImageKind kind) {
    return static_cast<int>(kind);
}

}  // namespace

SessionBars::SessionBars() {
    left[0].enabled = true;
    left[1].enabled = true;
}

void SessionBars::EnableForOpenedImage() {
    for (ImageKind kind : {ImageKind::Original, ImageKind::Grayscale, ImageKind::Engraved}) {
        left[LeftSlotOf(kind)].enabled = true;
        right[RightSlotOf(kind)].enabled = true;
    }
    left[kLeftCycle].enabled = true;
    right[kRightCycle].enabled = true;
}

void SessionBars::FollowPreviews(bool hasEngraved, bool hasSimulated, bool split) {
    const auto follow = [&](ImageKind kind, bool available) {
        BarSlot& l = left[LeftSlotOf(kind)];
        BarSlot& r = right[RightSlotOf(kind)];
        if (!available) {
            l.enabled = r.enabled = false;
            return;
        }
        l.enabled = true;
        if (split)
            r.enabled = true;
    };
    follow(ImageKind::Engraved, hasEngraved);
    follow(ImageKind::Simulated, hasSimulated);
}

void SessionBars::EnableForSession(bool hasImage, bool hasEngraved, bool hasSimulated) {
    for (ImageKind kind : {ImageKind::Original, ImageKind::Grayscale}) {
        left[LeftSlotOf(kind)].enabled = hasImage;
        right[RightSlotOf(kind)].enabled = hasImage;
    }
    left[kLeftCycle].enabled = right[kRightCycle].enabled = hasImage;
    left[LeftSlotOf(ImageKind::Engraved)].enabled = hasImage && hasEngraved;
    right[RightSlotOf(ImageKind::Engraved)].enabled = hasImage && hasEngraved;
    left[LeftSlotOf(ImageKind::Simulated)].enabled = hasImage && hasSimulated;
    right[RightSlotOf(ImageKind::Simulated)].enabled = hasImage && hasSimulated;
}

void SessionBars::MarkImages(ImageKind leftImage, ImageKind rightImage) {
    for (int i = 0; i < kImageKindCount; ++i) {
        left[kLeftImageSlot + i].marked = i == static_cast<int>(leftImage);
        right[i].marked = i == static_cast<int>(rightImage);
    }
}

void SessionBars::SetLowerPanel(bool visible, bool enabled) {
    left[1].marked = visible;
    left[1].enabled = enabled;
}

ViewRect SessionBars::LeftSlotRect(int slot) {
    if (slot == kReservedSlot || slot < 0 || slot >= kLeftSlots)
        return {};
    double x = kButtonGap;
    for (int i = 0; i < slot; ++i) {
        if (i == kReservedSlot)
            continue;
        x += kButtonAdvance;
        if (i == 1)
            x += kGroupGap;
    }
    return {x, 0.0, x + kButtonWidth, ViewGeometry::kBarHeight};
}

double SessionBars::LeftSeparatorX(int index) {
    const ViewRect after = LeftSlotRect(index == 0 ? 1 : kLeftCycle);
    return after.left + kButtonAdvance + 6.0;
}

ViewRect SessionBars::RightSlotRect(int slot, double rightViewLeft) {
    if (slot < 0 || slot >= kRightSlots)
        return {};
    const double x = rightViewLeft + kButtonGap + slot * kButtonAdvance;
    return {x, 0.0, x + kButtonWidth, ViewGeometry::kBarHeight};
}

std::optional<SessionBars::Hit> SessionBars::HitTest(double x, double y, bool split,
                                                     double rightViewLeft) {
    for (int i = 0; i < kLeftSlots; ++i) {
        if (i != kReservedSlot && LeftSlotRect(i).Contains(x, y))
            return Hit{false, i};
    }
    if (split) {
        for (int i = 0; i < kRightSlots; ++i) {
            if (RightSlotRect(i, rightViewLeft).Contains(x, y))
                return Hit{true, i};
        }
    }
    return std::nullopt;
}

}  // namespace halvorn
