// wTab: a tab that fits its page into the tab area like KTab, but into the
// owner's bounds less the tab row's height at the bottom, inset by 5.
#pragma once

#include <Tab.h>

class wTab : public BTab {
public:
    // Takes the page (may be NULL).
    explicit wTab(BView* page = NULL);
    explicit wTab(BMessage* archive);
    ~wTab() override;

    void Select(BView* owner) override;

private:
    bool fFirstSelection;
};
