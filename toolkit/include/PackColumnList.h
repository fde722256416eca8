// pack_column_list: a column list under its header bar, in one simple packer.
//
// The packer does not grow the window (not extendable) and follows all
// sides; the bar fills the width at the top and the list, wrapped in a
// scroll view, takes the rest of the room.
#pragma once

#include <InterfaceDefs.h>
#include <Rect.h>

class KColumnList;
class wSimplePacker;

// A new packer "name" holding a KHeaderView "header" over `list` and, when
// the list is a view, the list in a scroll view with the given bars and
// border. The caller adds the packer to a window or view. NULL when list is
// NULL.
wSimplePacker* pack_column_list(BRect frame, const char* name, KColumnList* list, bool horizontal,
                                bool vertical, border_style border);
