// A hook that lets the interface kit join a clipboard to the desktop's.
//
// When a program commits the clipboard, the hook's `committed` gets the new
// content (to offer its text to the desktop); before a program reads it after
// Lock(), `refresh` may answer newer content taken from the desktop.
#pragma once

#include <Message.h>

#include <functional>

namespace BPrivate {

struct ClipboardHooks {
    std::function<void(const char* clipboardName, const BMessage& content)> committed;
    // Fills *content and answers true when the desktop has newer content.
    std::function<bool(const char* clipboardName, BMessage* content)> refresh;
};

class ClipboardAccess {
public:
    static void SetHooks(ClipboardHooks hooks);
    // Stores content as the clipboard's (as from another program) and tells
    // the watchers; for the desktop bridge.
    static status_t SetContentFromOutside(const char* clipboardName, const BMessage& content);
};

} // namespace BPrivate
