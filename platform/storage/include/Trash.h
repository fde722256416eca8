// The freedesktop trash (Trash 1.0): one per volume, files/ and info/.
//
// The home trash ($XDG_DATA_HOME/Trash) serves the volume of the data home;
// another volume uses $topdir/.Trash/$uid when $topdir/.Trash is a real,
// sticky folder, else $topdir/.Trash-$uid. Moving an entry into a files/
// folder with BEntry::MoveTo writes its .trashinfo first, so the trash stays
// readable by other desktops.
#pragma once

#include <EntryRef.h>
#include <StorageDefs.h>

class BDirectory;
class BEntry;

namespace BPrivate {

// The files/ folder of the trash for volume, made when missing.
// B_ENTRY_NOT_FOUND for an unknown volume, B_NOT_ALLOWED when the volume
// cannot hold a trash (read-only, no permission).
status_t FSGetTrashDir(BDirectory* trash, device_t volume);
// Removes everything in every trash that exists (home and mounted volumes).
status_t FSEmptyTrash();
// True for a trash's files/ folder.
bool FSIsTrashDir(const BEntry* entry);
bool FSIsTrashDir(const entry_ref* ref);
// True when the entry lies somewhere inside a trash's files/ folder.
bool FSInTrashDir(const entry_ref* ref);

} // namespace BPrivate
