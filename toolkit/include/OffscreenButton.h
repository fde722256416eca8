// KOffscreenButton: a small button for one workspace, drawn off screen: red
// while its workspace is the current one, grey otherwise.
//
// The platform has no workspaces to switch (its windows all live on the
// first), so a click on the first button changes nothing and the others
// stay grey.
#pragma once

#include "OffscreenView.h"

class KOffscreenButton : public KOffscreenView {
public:
    // workspace counts from 1.
    KOffscreenButton(BRect frame, const char* name, int32 workspace, uint32 resizingMode,
                     uint32 flags);

    void MouseDown(BPoint where) override;

    int32 Workspace() const { return fWorkspace; }
    bool IsCurrent() const;

protected:
    void DrawOffscreen(BView* offscreen, BRect rect) override;

private:
    int32 fWorkspace;
};
