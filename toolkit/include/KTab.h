// KTab: a tab of a KTabView, drawn with slanted edges in the toolkit's
// palette, whose page is fitted into the tab area whenever it is shown.
//
// On the first selection the page is sized before it is attached, so a
// side-packing page lays its children out at its real size; later
// selections attach first and size after.
#pragma once

#include <Tab.h>

class KTab : public BTab {
public:
    // Takes the page (may be NULL).
    explicit KTab(BView* page = NULL);
    explicit KTab(BMessage* archive);
    ~KTab() override;

    void Select(BView* owner) override;
    void Deselect() override;
    void DrawTab(BView* owner, BRect frame, tab_position position, bool full = true) override;

    // True until the tab has been selected once.
    bool FirstSelectionPending() const { return fFirstSelection; }

private:
    bool fFirstSelection;
};
