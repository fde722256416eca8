/*
 * Installs one process-wide Xlib error handler that swallows errors from the displays in a
 * mutex-guarded list and passes the rest to the handler it replaced.
 */
#include "XQuietErrors.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace x11_test {

namespace {

std::mutex gLock;
std::vector<Display*> gQuiet;
XErrorHandler gPrevious = nullptr;
bool gInstalled = false;

int Handle(Display* display, XErrorEvent* error) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (std::find(gQuiet.begin(), gQuiet.end(), display) != gQuiet.end())
            return 0;
        // Copied under the lock but called after it is released, so the older handler may use Add
        // or Remove without a deadlock.
        previous = gPrevious;
    }
    return previous != nullptr ? previous(display, error) : 0;
}

} // namespace

void XQuietErrors::Add(Display* display) {
    std::lock_guard<std::mutex> lock(gLock);
    gQuiet.push_back(display);
    if (!gInstalled) {
        gInstalled = true;
        gPrevious = XSetErrorHandler(Handle);
    }
}

void XQuietErrors::Remove(Display* display) {
    std::lock_guard<std::mutex> lock(gLock);
    gQuiet.erase(std::remove(gQuiet.begin(), gQuiet.end(), display), gQuiet.end());
}

} // namespace x11_test
