// The token of a handler, for the app kit's own classes.
#pragma once

#include <Handler.h>

namespace BPrivate {

class HandlerAccess {
public:
    static int32 Token(const BHandler* handler) { return handler->fToken; }
};

} // namespace BPrivate
