// KRecentFoldersMenu: the folders used lately, each cascading into its
// contents (links followed, files as enabled items).
//
// Rebuilt each time it is shown from the platform roster's list. Only
// folders of real volumes are listed; references of virtual volumes mean
// nothing once their volume is gone.
#pragma once

#include <Menu.h>

#include <memory>

class BMessage;

class KRecentFoldersMenu : public BMenu {
public:
    // Takes the template; flags are kept for callers and change nothing.
    KRecentFoldersMenu(const char* name, BMessage* message, uint32 flags,
                       menu_layout layout = B_ITEMS_IN_COLUMN);
    ~KRecentFoldersMenu() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;

    // The rebuild AttachedToWindow does, for owners and tests.
    void Rebuild();

private:
    uint32 fFlags;
    std::unique_ptr<BMessage> fTemplate;
};
