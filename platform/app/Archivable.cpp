// BArchivable and the table of classes archives may name.

#include <Archivable.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

namespace {

// Turns class names stored in archives back into objects. Registration fills one process-wide map
// from name to instantiation function, guarded by a mutex. Archive() writes the object's own type
// name into the "class" field; instantiate_object() looks the names in that field up in the map
// and calls the function it finds. That function is expected to check its archive with
// validate_instantiation() before it builds anything. Both of these leave the reason for a failure
// in errno.
struct ClassTable {
    std::mutex mutex;
    std::map<std::string, instantiation_func> classes;
};

ClassTable& class_table() {
    // Never destroyed: classes register from static initialisers of any order.
    static ClassTable* table = new ClassTable;
    return *table;
}

// typeid on a polymorphic reference gives the dynamic type, so a BHandler archived through its
// base yields "BHandler", the key it is registered under. If demangling fails, the mangled name is
// stored instead.
std::string class_name_of(const BArchivable& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled != nullptr ? demangled.get() : mangled;
}

} // namespace

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*) {}

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* archive, bool) const {
    if (archive == nullptr)
        return B_BAD_VALUE;
    return archive->AddString("class", class_name_of(*this).c_str());
}

BArchivable* BArchivable::Instantiate(BMessage*) {
    // An archive of the base class alone has nothing to restore.
    errno = B_BAD_VALUE;
    return nullptr;
}

status_t BArchivable::Perform(perform_code, void*) {
    return B_ERROR;
}

instantiation_func find_instantiation_func(const char* className) {
    if (className == nullptr)
        return nullptr;
    ClassTable& table = class_table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.classes.find(className);
    // The lock ends with the lookup, so the function found is called unlocked and may use the
    // table itself.
    return found == table.classes.end() ? nullptr : found->second;
}

instantiation_func find_instantiation_func(const char* className, const char*) {
    return find_instantiation_func(className);
}

BArchivable* instantiate_object(BMessage* archive, image_id* id) {
    if (id != nullptr)
        *id = B_BAD_IMAGE_ID;
    if (archive == nullptr) {
        errno = B_BAD_VALUE;
        return nullptr;
    }
    const char* name = nullptr;
    // The first registered name wins. With "Derived" and "BHandler" stored and just "BHandler"
    // registered, index 0 misses and index 1 builds a BHandler.
    for (int32 i = 0; archive->FindString("class", i, &name) == B_OK; ++i) {
        if (instantiation_func function = find_instantiation_func(name))
            return function(archive);
    }
    // Tells an archive with no class name from one whose names are all unknown; in the second case
    // the first name is logged.
    if (archive->FindString("class", &name) != B_OK) {
        errno = B_BAD_VALUE;
        return nullptr;
    }
    std::fprintf(stderr, "instantiate_object: unknown class \"%s\"\n", name);
    errno = B_NAME_NOT_FOUND;
    return nullptr;
}

BArchivable* instantiate_object(BMessage* archive) {
    return instantiate_object(archive, nullptr);
}

bool validate_instantiation(BMessage* archive, const char* className) {
    if (archive == nullptr || className == nullptr) {
        errno = B_BAD_VALUE;
        return false;
    }
    const char* name = nullptr;
    for (int32 i = 0; archive->FindString("class", i, &name) == B_OK; ++i) {
        if (std::string(name) == className)
            return true;
    }
    errno = B_MISMATCHED_VALUES;
    return false;
}

namespace BPrivate {

bool register_archivable_class(const char* className, instantiation_func function) {
    if (className == nullptr || function == nullptr)
        return false;
    ClassTable& table = class_table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // emplace keeps the earlier entry: a second function under the same name is logged and
    // ignored, yet the result is still true. Returning a value lets a namespace-scope constant run
    // the registration.
    auto [slot, added] = table.classes.emplace(className, function);
    if (!added && slot->second != function)
        std::fprintf(stderr, "register_archivable_class: \"%s\" is already registered\n",
                     className);
    return true;
}

} // namespace BPrivate
