/*
 * Builds the menu from a copy of the saved settings on every attach, turning each into an item
 * whose message carries the whole setting.
 */
#include "ListViewSettingMenu.h"

#include <MenuItem.h>
#include <Message.h>

#include <string>

#include "CorvanePrefs.h"

KListViewSettingMenu::KListViewSettingMenu(const char* title, uint32 command)
    : BMenu(title), fCommand(command) {}

KListViewSettingMenu::~KListViewSettingMenu() = default;

void KListViewSettingMenu::AttachedToWindow() {
    // The items are replaced first so that the base class attaches with the new ones.
    Rebuild();
    BMenu::AttachedToWindow();
}

void KListViewSettingMenu::Rebuild() {
    // The last argument deletes the removed items, and with them their messages.
    RemoveItems(0, CountItems(), true);

    BMessage* save = new BMessage(fCommand);
    save->AddInt32("opcode", kSaveOpcode);
    AddItem(new BMenuItem("Save current view settings", save));
    AddSeparatorItem();

    const BMessage settings = main_prefs->ListViewSettings();
    BMessage setting;
    for (int32 i = 0; settings.FindMessage("setting", i, &setting) == B_OK; i++) {
        const char* name = NULL;
        // An entry without a name still gets an item, labelled " settings"; a std::string must not
        // be built from NULL.
        if (settings.FindString("name", i, &name) != B_OK || name == NULL)
            name = "";
        BMessage* restore = new BMessage(fCommand);
        restore->AddInt32("opcode", kRestoreOpcode);
        restore->AddMessage("setting", &setting);
        AddItem(new BMenuItem((std::string(name) + " settings").c_str(), restore));
    }

    if (BMenuItem* super = Superitem(); super != NULL)
        SetTargetForItems(super->Messenger());
}
