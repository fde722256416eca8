/*
 * Checks icon sizes and registers three column classes by name for reading them from archives. The
 * static makes this happen once, and a failed registration skips those after it.
 */
#include "EntryColumnCodes.h"

#include "ColumnClasses.h"

#include <AttrColumn.h>
#include <IconColumn.h>
#include <StatColumn.h>

bool is_valid_icon_size(int32 size) {
    return size == B_MINI_ICON || size == B_LARGE_ICON;
}

bool register_entry_column_classes() {
    // Registering twice keeps the first function, which is the same one.
    static const bool registered =
        BPrivate::register_column_class("KStatColumn", KStatColumn::Instantiate) &&
        BPrivate::register_column_class("KAttrColumn", KAttrColumn::Instantiate) &&
        BPrivate::register_column_class("KIconColumn", KIconColumn::Instantiate);
    return registered;
}
