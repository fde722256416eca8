#include "PaneContainer.h"

#include "EntryListPane.h"
#include "Extendable.h"

KPaneContainer::KPaneContainer(BRect frame, const char* name, uint32 resizingMode, uint32 viewFlags)
    : BBox(frame, name, resizingMode, viewFlags | B_WILL_DRAW, B_FANCY_BORDER), fCurrent(nullptr) {}

KPaneContainer::~KPaneContainer() {
    // Only the current pane's view is a child; take it out of the view tree
    // first so that the base view does not delete it a second time.
    if (fCurrent != nullptr) {
        BView* view = fCurrent->MainView();
        if (view != nullptr && view->Parent() == this)
            view->RemoveSelf();
    }
    // The pointer is cleared before the panes go, so it never refers to a deleted pane.
    fCurrent = nullptr;
    fPanes.clear();
}

// Takes ownership of the pane but does not show it; that needs SelectPane(). Null is ignored.
void KPaneContainer::AddPane(KEntryListPane* pane) {
    if (pane != nullptr)
        fPanes.emplace_back(pane);
}

KEntryListPane* KPaneContainer::PaneAt(int32 index) const {
    if (index < 0 || index >= CountPanes())
        return nullptr;
    return fPanes[static_cast<size_t>(index)].get();
}

// Answers -1 while no pane has been selected.
int32 KPaneContainer::CurrentPaneIndex() const {
    for (size_t i = 0; i < fPanes.size(); i++) {
        if (fPanes[i].get() == fCurrent)
            return static_cast<int32>(i);
    }
    return -1;
}

bool KPaneContainer::SelectPane(int32 index) {
    KEntryListPane* pane = PaneAt(index);
    if (pane == nullptr)
        return false;
    if (fCurrent != nullptr) {
        fCurrent->Detached();
        BView* old = fCurrent->MainView();
        if (old != nullptr && old->Parent() != nullptr)
            old->RemoveSelf();
    }
    fCurrent = pane;
    if (Window() != nullptr) {
        BView* view = pane->MainView();
        if (view != nullptr && view->Parent() == nullptr)
            adopt_sized_view(this, view);
        pane->Attached();
        // Also for a container that is a top view of its window.
        ResizeCurrent();
    }
    return true;
}

void KPaneContainer::AttachedToWindow() {
    BBox::AttachedToWindow();
    if (BView* parent = Parent(); parent != nullptr) {
        SetViewColor(parent->ViewColor());
        SetLowColor(parent->LowColor());
        SetHighColor(parent->HighColor());
    }
    if (fCurrent != nullptr) {
        BView* view = fCurrent->MainView();
        if (view != nullptr && view->Parent() == nullptr) {
            adopt_sized_view(this, view);
            fCurrent->Attached();
            ResizeCurrent();
        }
    }
}

void KPaneContainer::AllAttached() {
    BBox::AllAttached();
    if (fCurrent != nullptr)
        ResizeCurrent();
}

void KPaneContainer::GetPreferredSize(float* width, float* height) {
    float w = 0;
    float h = 0;
    if (fCurrent != nullptr) {
        if (BView* view = fCurrent->MainView(); view != nullptr)
            view->GetPreferredSize(&w, &h);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void KPaneContainer::ResizeCurrent() {
    BView* view = fCurrent != nullptr ? fCurrent->MainView() : nullptr;
    if (view == nullptr)
        return;
    const BRect bounds = Bounds();
    // The size is set first, and the follow mode then keeps the view filling the box as it grows
    // or shrinks. Bounds of (0, 0, 300, 200) give ResizeTo(300, 200).
    view->ResizeTo(bounds.right, bounds.bottom);
    view->SetResizingMode(B_FOLLOW_ALL);
}
