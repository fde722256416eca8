// Codes shared by the entry rows and the entry columns of the list panes.
//
// Column IDs tell the row how to draw a cell; stat codes name the field a
// KStatColumn shows (they are also the row kinds of the info window's stat
// list). K_NAME_COLUMN and K_STAT_NAME share one value: the column ID
// ('name' for the plain name column, 'stat' for a stat column) tells them
// apart. K_ICON_SIZE shares its value with K_ICON_COLUMN; its only field is
// int32 "icon:size", 16 or 32.
#pragma once

#include <Mime.h>
#include <SupportDefs.h>

enum : uint32 {
    K_STAT_COLUMN = 'stat',
    K_ATTR_COLUMN = 'attr',
    K_ICON_COLUMN = 'icon',
    K_NAME_COLUMN = 'name',
};

enum : uint32 {
    K_STAT_NAME = 'name',
    K_STAT_PATH = 'path',
    K_STAT_SIZE = 'size',
    K_STAT_PERMISSIONS = 'perm',
    K_STAT_CREATED = 'ctme',
    K_STAT_MODIFIED = 'mtme',
    K_STAT_ACCESSED = 'atme',
};

enum : uint32 {
    K_ICON_SIZE = 'icon',
};

inline constexpr const char* K_ICON_SIZE_FIELD = "icon:size";

// True for the only icon sizes the panes use (16 and 32); a size read from a
// message or a settings file is checked with this before it is applied.
bool is_valid_icon_size(int32 size);

// Registers KStatColumn, KAttrColumn and KIconColumn with the column archive
// registry. Each class also registers itself when its code is linked in; a
// program that restores headers before making any of these columns calls
// this first so the classes are linked whatever else it uses.
bool register_entry_column_classes();
