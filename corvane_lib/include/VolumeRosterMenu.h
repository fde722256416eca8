// KVolumeRosterMenu: the mounted volumes, then the home folder.
//
// Rebuilt each time it is shown. A volume's item sends a copy of the
// template with "device" and, when invoked, its root folder as "refs".
#pragma once

#include <Menu.h>

#include <memory>

class BMessage;

class KVolumeRosterMenu : public BMenu {
public:
    // Takes the template; a nonzero persistentOnly lists only volumes backed
    // by a block device.
    KVolumeRosterMenu(const char* name, BMessage* message, uint32 persistentOnly,
                      menu_layout layout = B_ITEMS_IN_COLUMN);
    ~KVolumeRosterMenu() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;

    // The rebuild AttachedToWindow does, for owners and tests.
    void Rebuild();

private:
    uint32 fPersistentOnly;
    std::unique_ptr<BMessage> fTemplate;
};
