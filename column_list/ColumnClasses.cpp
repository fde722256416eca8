/*
 * Maps class names to the functions that rebuild columns from archives, behind one mutex, and
 * passes each registration on to the general archivable registry.
 */
#include "ColumnClasses.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Table {
    std::mutex lock;
    std::map<std::string, instantiation_func> classes;
};

// Built on first use, so registrations from other files' static initializers work in whatever
// order they run.
Table& table() {
    static Table instance;
    return instance;
}

} // namespace

namespace BPrivate {

bool register_column_class(const char* className, instantiation_func function) {
    if (className == NULL || function == NULL)
        return false;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        // A name already present keeps its first function.
        t.classes.emplace(className, function);
    }
    register_archivable_class(className, function);
    return true;
}

instantiation_func find_column_class(const char* className) {
    if (className == NULL)
        return NULL;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.classes.find(className);
    return found == t.classes.end() ? NULL : found->second;
}

} // namespace BPrivate
