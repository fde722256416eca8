// Where the trashes are, for BEntry's trash bookkeeping and find_directory.
//
// A trash is a folder with files/ and info/; BEntry::MoveTo and Remove ask
// whether a folder is a trash's files/ folder (a few string checks first, so
// ordinary moves pay nothing) and keep the .trashinfo records in step.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

struct TrashPlace {
    std::string trash;  // the folder holding files/ and info/
    std::string topdir; // the volume's top folder; empty for the home trash
};

// The home trash ($XDG_DATA_HOME/Trash).
std::string home_trash_path();
// True when the home trash serves the volume device.
bool is_home_trash_device(device_t device);
// True when folder (a clean absolute path) is the files/ folder of a trash.
bool trash_place_for_files_dir(const std::string& folder, TrashPlace* place);
// The trash folder of a volume (files/ and info/ made when create is true).
status_t trash_place_for_device(device_t device, bool create, TrashPlace* place);
// The .trashinfo path for an entry name in files/.
std::string trash_info_path(const TrashPlace& place, const std::string& name);
// Writes info/<name>.trashinfo for originalPath, failing with B_FILE_EXISTS
// when the record exists; the record's path goes to *infoPath.
status_t write_trash_info(const TrashPlace& place, const std::string& name,
                          const std::string& originalPath, std::string* infoPath);
// The name an entry takes in files/ when `wanted` is too long for its record
// ("NAME.trashinfo" must be a file name): the start of the name, cut on a
// UTF-8 character boundary, then "~number" and the extension when it has a
// short one. At most 245 bytes.
std::string shortened_trash_name(const std::string& wanted, int32 number);
// Writes the record of an entry moved into the trash as `wanted`, and
// answers in *name the name it takes in files/: `wanted` itself when its
// record fits (B_FILE_EXISTS when taken, as write_trash_info), else the
// first free shortened name. The record keeps originalPath either way.
status_t record_trashed_entry(const TrashPlace& place, const std::string& wanted,
                              const std::string& originalPath, std::string* name,
                              std::string* infoPath);
// Percent-encodes a path for the Path= key (keeps '/' and unreserved bytes).
std::string trash_encode_path(const std::string& path);

} // namespace BPrivate
