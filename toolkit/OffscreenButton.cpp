#include "OffscreenButton.h"

namespace {

constexpr rgb_color kCurrentColor = {230, 0, 0, 255};
constexpr rgb_color kOtherColor = {100, 100, 100, 255};

// The platform's one workspace, counted from 0.
int32 current_workspace() {
    return 0;
}

// Nothing to switch to: every window is on the one workspace.
void activate_workspace(int32) {}

} // namespace

KOffscreenButton::KOffscreenButton(BRect frame, const char* name, int32 workspace,
                                   uint32 resizingMode, uint32 flags)
    : KOffscreenView(frame, name, resizingMode, flags), fWorkspace(workspace) {}

void KOffscreenButton::MouseDown(BPoint) {
    activate_workspace(fWorkspace - 1);
    InvalidateBuffer(Bounds());
}

bool KOffscreenButton::IsCurrent() const {
    return fWorkspace - 1 == current_workspace();
}

void KOffscreenButton::DrawOffscreen(BView* offscreen, BRect rect) {
    offscreen->SetHighColor(IsCurrent() ? kCurrentColor : kOtherColor);
    offscreen->FillRect(rect);
}
