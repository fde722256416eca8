#include <VolumeRosterMenu.h>

#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <EntryMenuItem.h>

KVolumeRosterMenu::KVolumeRosterMenu(const char* name, BMessage* message, uint32 persistentOnly,
                                     menu_layout layout)
    : BMenu(name, layout), fPersistentOnly(persistentOnly), fTemplate(message) {}

KVolumeRosterMenu::~KVolumeRosterMenu() = default;

void KVolumeRosterMenu::Rebuild() {
    RemoveItems(0, CountItems(), true);
    BVolumeRoster roster;
    BVolume volume;
    while (roster.GetNextVolume(&volume) == B_OK) {
        if (fPersistentOnly != 0 && !volume.IsPersistent())
            continue;
        BDirectory root;
        BEntry entry;
        if (volume.GetRootDirectory(&root) != B_OK || root.GetEntry(&entry) != B_OK)
            continue;
        BMessage* message = fTemplate ? new BMessage(*fTemplate) : new BMessage();
        message->AddInt32("device", volume.Device());
        AddItem(new KEntryMenuItem(&entry, message, 0, 0));
    }
    BPath home;
    BEntry entry;
    entry_ref ref;
    if (find_directory(B_USER_DIRECTORY, &home) == B_OK && entry.SetTo(home.Path()) == B_OK &&
        entry.GetRef(&ref) == B_OK) {
        BMessage* message = fTemplate ? new BMessage(*fTemplate) : new BMessage();
        message->AddRef("refs", &ref);
        AddSeparatorItem();
        AddItem(new KEntryMenuItem(&entry, message, 0, 0));
    }
}

void KVolumeRosterMenu::AttachedToWindow() {
    Rebuild();
    BMenu::AttachedToWindow();
}

void KVolumeRosterMenu::DetachedFromWindow() {}
