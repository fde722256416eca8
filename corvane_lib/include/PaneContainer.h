// KPaneContainer: the browser window's pane area.
//
// It owns any number of panes and shows one at a time, sized to itself.
// Panes that are not current keep their folder and rows but have no view in
// the window; switching removes one view and adds the other, bracketed by
// the panes' Detached and Attached.
#pragma once

#include <Box.h>

#include <memory>
#include <vector>

class KEntryListPane;

class KPaneContainer : public BBox {
public:
    KPaneContainer(BRect frame, const char* name, uint32 resizingMode, uint32 viewFlags);
    // Deletes every pane, the current one's view included.
    ~KPaneContainer() override;

    // Appends; the container owns the pane from then on.
    void AddPane(KEntryListPane* pane);
    // False, changing nothing, when there is no pane at index.
    bool SelectPane(int32 index);
    KEntryListPane* CurrentPane() const { return fCurrent; }
    int32 CurrentPaneIndex() const;
    int32 CountPanes() const { return static_cast<int32>(fPanes.size()); }
    KEntryListPane* PaneAt(int32 index) const;

    void AttachedToWindow() override;
    void AllAttached() override;
    // The current pane's preferred size (0, 0 without one).
    void GetPreferredSize(float* width, float* height) override;

private:
    void ResizeCurrent();

    std::vector<std::unique_ptr<KEntryListPane>> fPanes;
    KEntryListPane* fCurrent; // one of fPanes, or NULL
};
