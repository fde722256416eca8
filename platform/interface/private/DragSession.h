// DragSession: a drag in progress between our windows, as the server keeps
// it: a copy of the message, what to show under the pointer and whom the
// drop's replies go to.
#pragma once

#include <Message.h>
#include <Messenger.h>
#include <Rect.h>

#include <string>
#include <vector>

namespace BPrivate {

struct DragImage {
    // Non-premultiplied B_RGBA32 words, width x height; empty when only the
    // outline of a rect is shown.
    std::vector<uint32> pixels;
    int32 width = 0;
    int32 height = 0;
    // The pointer's position in the image (or in the rect).
    BPoint offset;
};

struct DragSession {
    BMessage message;
    DragImage image;
    BMessenger replyTo;
    int32 sourceWindow = 0;
    // The window the pointer is over now (0: none of ours).
    int32 overWindow = 0;
    // The files of a B_SIMPLE_DATA drag ("refs"), which other programs are
    // offered once it leaves our windows.
    std::vector<std::string> paths;
};

} // namespace BPrivate
