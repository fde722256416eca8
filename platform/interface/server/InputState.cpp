// The input calls of InterfaceDefs.h, answered by the display server.
#include <InterfaceDefs.h>

#include "DisplayServer.h"

uint32 modifiers() {
    return BPrivate::DisplayServer::Default().Modifiers();
}

status_t get_mouse(BPoint* screenWhere, uint32* buttons) {
    if (screenWhere == nullptr && buttons == nullptr)
        return B_BAD_VALUE;
    BPrivate::DisplayServer::Default().GetMouse(screenWhere, buttons);
    return B_OK;
}
