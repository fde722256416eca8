// libcorvane is the static application library wrapped whole; this unit only
// gives the shared library a source of its own.
#include "CorvaneMain.h"
