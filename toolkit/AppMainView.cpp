/*
 * Serves as the packing view that fills a KAppWindow, and posts K_READY_TO_PREPARE so that
 * preparation runs from the window's message loop.
 */
#include "AppMainView.h"

#include "AppWindow.h"

KAppMainView::KAppMainView(BRect frame)
    : KPackView(frame, "main_view", B_FOLLOW_ALL, 0, B_NO_BORDER) {}

KAppMainView::~KAppMainView() = default;

void KAppMainView::AllAttached() {
    KPackView::AllAttached();
}

void KAppMainView::ReadyToPrepare() {
    if (KAppWindow* window = dynamic_cast<KAppWindow*>(Window()); window != NULL)
        window->PostMessage(K_READY_TO_PREPARE);
}
