// Add-on images over dlopen/dlsym, and a walk of the loaded objects.
//
// load_add_on takes a path only (a bare name is made relative to the working
// folder, never looked up on the library search path). Every loaded object
// of the process gets an image id on first sight, by path, from the same
// counter as add-ons, so ids stay stable across walks.

#include <image.h>

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Loads, searches and closes add-ons, and describes the objects mapped into the process. A load
// stores the handle under a new id, together with the path and base address the dynamic linker
// reports; symbol lookup and unloading go from the id back to that handle. The info calls take a
// fresh list of loaded objects and match each one to an add-on by path and base, or else to an id
// kept by path. One mutex guards the table behind all of this.
struct AddOn {
    void* handle; // owned: dlclose'd by unload_add_on
    std::string path;
    uintptr_t base;
};

struct ImageTable {
    std::mutex lock; // guards the fields below
    std::unordered_map<image_id, AddOn> addOns;
    // Entries are not removed, so a path seen once keeps its number.
    std::map<std::string, image_id> idsByPath;
    image_id nextId = 1;
};

// Created on first use and never destroyed, so calls made during process exit still find a valid
// table.
ImageTable& image_table() {
    static ImageTable* table = new ImageTable;
    return *table;
}

// Addresses and sizes stay 0 when an object has no matching segment.
struct LoadedObject {
    std::string path;
    uintptr_t base;
    uintptr_t text = 0;
    uintptr_t data = 0;
    size_t textSize = 0;
    size_t dataSize = 0;
};

std::vector<LoadedObject> loaded_objects() {
    std::vector<LoadedObject> objects;
    // The callback returns 0 to go on to the next object; another value would end the walk early.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* context) {
            auto& list = *static_cast<std::vector<LoadedObject>*>(context);
            LoadedObject object;
            object.path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            object.base = info->dlpi_addr;
            for (int i = 0; i < info->dlpi_phnum; i++) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD)
                    continue;
                // Segment addresses in the header are relative to where the object was loaded.
                const uintptr_t start = info->dlpi_addr + header.p_vaddr;
                // The first executable segment counts as text and the first writable one without
                // execute rights as data. A nonzero address marks a field as taken.
                if ((header.p_flags & PF_X) != 0 && object.text == 0) {
                    object.text = start;
                    object.textSize = header.p_memsz;
                } else if ((header.p_flags & PF_W) != 0 && object.data == 0) {
                    object.data = start;
                    object.dataSize = header.p_memsz;
                }
            }
            list.push_back(std::move(object));
            return 0;
        },
        &objects);
    // The main program comes first in the walk and has an empty name on Linux, so its path is read
    // from the link in /proc.
    if (!objects.empty() && objects.front().path.empty()) {
        char path[PATH_MAX] = {};
        // readlink adds no terminating zero, so the returned length decides how much is copied.
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length > 0)
            objects.front().path.assign(path, static_cast<size_t>(length));
    }
    return objects;
}

// Called with the table locked.
image_id id_for_object(ImageTable& table, const LoadedObject& object) {
    // Add-ons are checked first, so that a walk reports the id load_add_on gave out and not a
    // second one made from the path.
    for (const auto& [id, addOn] : table.addOns) {
        if (addOn.base == object.base && addOn.path == object.path)
            return id;
    }
    // emplace does nothing if the path is known, and the counter moves only for a new one. With
    // nextId at 7, a new path gets 7 and the next one 8.
    auto [found, inserted] = table.idsByPath.emplace(object.path, table.nextId);
    if (inserted)
        table.nextId++;
    return found->second;
}

void fill_info(ImageTable& table, const LoadedObject& object, int32 index, image_id id,
               image_info* info) {
    // Clearing first also ends the name with a zero, as strncpy below leaves the last byte alone.
    std::memset(info, 0, sizeof *info);
    info->id = id;
    if (index == 0)
        info->type = B_APP_IMAGE;
    else if (table.addOns.count(id) != 0)
        info->type = B_ADD_ON_IMAGE;
    else
        info->type = B_LIBRARY_IMAGE;
    info->sequence = index;
    info->init_order = index;
    std::strncpy(info->name, object.path.c_str(), sizeof info->name - 1);
    info->text = reinterpret_cast<void*>(object.text);
    info->data = reinterpret_cast<void*>(object.data);
    // The size is bounded before it is narrowed, so a segment over INT32_MAX bytes does not turn
    // negative.
    info->text_size = static_cast<int32>(std::min<size_t>(object.textSize, INT32_MAX));
    info->data_size = static_cast<int32>(std::min<size_t>(object.dataSize, INT32_MAX));
}

} // namespace

image_id load_add_on(const char* path) {
    if (path == nullptr || *path == '\0')
        return B_BAD_VALUE;
    std::string file = path;
    // dlopen searches the library path for a name without a slash; the added "./" prevents that.
    if (file.find('/') == std::string::npos)
        file = "./" + file;
    struct stat status;
    // Checked before dlopen, which reports failure only as text, so a missing file yields a proper
    // error code.
    if (stat(file.c_str(), &status) != 0)
        return status_from_errno(errno);
    if (!S_ISREG(status.st_mode))
        return B_NOT_AN_EXECUTABLE;
    // RTLD_NOW resolves all functions here, so an unresolved one fails the load and not a later
    // call. RTLD_LOCAL keeps the add-on's symbols from serving objects loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        // A dependency that cannot be found is reported as such; anything
        // else means the file itself is no loadable object.
        if (error != nullptr && std::strstr(error, "cannot open shared object file") != nullptr)
            return B_MISSING_LIBRARY;
        return B_NOT_AN_EXECUTABLE;
    }
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        dlclose(handle);
        return B_ERROR;
    }
    ImageTable& table = image_table();
    std::lock_guard guard(table.lock);
    // Loading the same file again gives another id, and each id needs its own unload.
    const image_id id = table.nextId++;
    table.addOns.emplace(id, AddOn{handle, map->l_name != nullptr ? map->l_name : file,
                                   static_cast<uintptr_t>(map->l_addr)});
    return id;
}

status_t unload_add_on(image_id image) {
    void* handle;
    {
        ImageTable& table = image_table();
        std::lock_guard guard(table.lock);
        auto found = table.addOns.find(image);
        if (found == table.addOns.end())
            return B_BAD_IMAGE_ID;
        // The entry leaves the table under the lock, so a second unload of this id finds nothing.
        // dlclose runs after the lock is released, because the add-on's cleanup code may call back
        // into these functions.
        handle = found->second.handle;
        table.addOns.erase(found);
    }
    return dlclose(handle) == 0 ? B_OK : B_ERROR;
}

status_t get_image_symbol(image_id image, const char* name, int32 /*symbolType*/, void** location) {
    if (name == nullptr || location == nullptr)
        return B_BAD_VALUE;
    ImageTable& table = image_table();
    // The lock keeps the handle open while it is searched.
    std::lock_guard guard(table.lock);
    // Only ids from load_add_on are found here; those of the program or its libraries give
    // B_BAD_IMAGE_ID.
    auto found = table.addOns.find(image);
    if (found == table.addOns.end())
        return B_BAD_IMAGE_ID;
    // A symbol's value may itself be null, so only dlerror tells failure, and any older error must
    // be cleared first.
    dlerror();
    void* symbol = dlsym(found->second.handle, name);
    if (symbol == nullptr && dlerror() != nullptr)
        return B_MISSING_SYMBOL;
    *location = symbol;
    return B_OK;
}

status_t get_image_info(image_id image, image_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    const std::vector<LoadedObject> objects = loaded_objects();
    ImageTable& table = image_table();
    std::lock_guard guard(table.lock);
    for (size_t i = 0; i < objects.size(); i++) {
        // Each object passed on the way is given its id as a side effect.
        if (id_for_object(table, objects[i]) == image) {
            fill_info(table, objects[i], static_cast<int32>(i), image, info);
            return B_OK;
        }
    }
    return B_BAD_IMAGE_ID;
}

// The cookie starts at 0 and is a position in the list made anew by each call. It advances only on
// success, and B_ENTRY_NOT_FOUND marks the end.
status_t get_next_image_info(team_id team, int32* cookie, image_info* info) {
    if (cookie == nullptr || info == nullptr || *cookie < 0)
        return B_BAD_VALUE;
    if (team != 0 && team != current_team())
        return B_BAD_TEAM_ID;
    const std::vector<LoadedObject> objects = loaded_objects();
    if (static_cast<size_t>(*cookie) >= objects.size())
        return B_ENTRY_NOT_FOUND;
    ImageTable& table = image_table();
    std::lock_guard guard(table.lock);
    const LoadedObject& object = objects[static_cast<size_t>(*cookie)];
    fill_info(table, object, *cookie, id_for_object(table, object), info);
    (*cookie)++;
    return B_OK;
}
