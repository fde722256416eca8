// KAppMainView: the pack view that is the whole content of a KAppWindow.
//
// Its first attachment (ReadyToPrepare) posts K_READY_TO_PREPARE to its
// window when that window is a KAppWindow, so that the window prepares its
// content and takes its minimum size once its thread runs.
#pragma once

#include "PackView.h"

class KAppMainView : public KPackView {
public:
    explicit KAppMainView(BRect frame);
    ~KAppMainView() override;

    void AllAttached() override;
    void ReadyToPrepare() override;
};
