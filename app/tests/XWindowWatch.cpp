/*
 * Turns the root window's map notices into a list of titles. The constructor selects the notices
 * and only then starts the listening thread, which alone reads events and appends titles; callers
 * get copies under the mutex. A window without a title at mapping waits in a set of the thread's
 * own until a property change brings one, or until it is unmapped or destroyed.
 */
#include "XWindowWatch.h"

#include "XQuietErrors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <set>

namespace x11_test {

namespace {

constexpr int kPollMs = 20;

} // namespace

XWindowWatch::XWindowWatch(const std::string& display) {
    fDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    // Without a connection no thread starts: IsOpen() is false and the list stays empty.
    if (fDisplay == nullptr)
        return;
    XQuietErrors::Add(fDisplay);
    XSelectInput(fDisplay, DefaultRootWindow(fDisplay), SubstructureNotifyMask);
    // The selection is in force once the server has it.
    XSync(fDisplay, False);
    fThread = std::thread([this] { Listen(); });
}

XWindowWatch::~XWindowWatch() {
    // Listen checks the flag on each round and sleeps at most kPollMs in poll, so the join is
    // short. It must come before the connection is closed, which the thread still uses.
    fQuit = true;
    if (fThread.joinable())
        fThread.join();
    if (fDisplay != nullptr) {
        XQuietErrors::Remove(fDisplay);
        XCloseDisplay(fDisplay);
    }
}

std::vector<std::string> XWindowWatch::Mapped() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fMapped;
}

int XWindowWatch::CountMapped(const std::string& title) const {
    std::lock_guard<std::mutex> lock(fLock);
    return int(std::count(fMapped.begin(), fMapped.end(), title));
}

void XWindowWatch::Note(const std::string& title) {
    std::lock_guard<std::mutex> lock(fLock);
    fMapped.push_back(title);
}

void XWindowWatch::Listen() {
    const Atom netName = XInternAtom(fDisplay, "_NET_WM_NAME", False);
    // Mapped windows whose title had not come yet.
    std::set<Window> untitled;
    while (!fQuit) {
        // XPending also counts events Xlib has already read from the socket. Polling while some
        // are queued could sleep although there is work to do.
        if (XPending(fDisplay) == 0) {
            pollfd wait{ConnectionNumber(fDisplay), POLLIN, 0};
            poll(&wait, 1, kPollMs);
            continue;
        }
        XEvent event;
        XNextEvent(fDisplay, &event);
        switch (event.type) {
        // Selecting before the title is first read leaves no gap in which a title could be missed.
        // A window created before the watch has no such selection and is noted only if it has its
        // title when mapped.
        case CreateNotify:
            // Its title may come after it is mapped.
            XSelectInput(fDisplay, event.xcreatewindow.window, PropertyChangeMask);
            break;
        case MapNotify: {
            const Window window = event.xmap.window;
            const std::string title = TitleOf(fDisplay, window);
            if (title.empty())
                untitled.insert(window);
            else
                Note(title);
            break;
        }
        case PropertyNotify: {
            const XPropertyEvent& change = event.xproperty;
            // Only windows still without a title matter here, so a later change of title adds no
            // second entry.
            if (untitled.count(change.window) == 0 ||
                (change.atom != netName && change.atom != XA_WM_NAME))
                break;
            const std::string title = TitleOf(fDisplay, change.window);
            if (!title.empty()) {
                untitled.erase(change.window);
                Note(title);
            }
            break;
        }
        case UnmapNotify:
        case DestroyNotify:
            untitled.erase(event.type == UnmapNotify ? event.xunmap.window
                                                     : event.xdestroywindow.window);
            break;
        default:
            break;
        }
    }
}

std::string XWindowWatch::TitleOf(Display* display, unsigned long window) {
    if (display == nullptr)
        return {};
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so at most 16384 bytes of title are read. A property of
    // another type or format counts as no title and leads to the WM_NAME fallback.
    if (XGetWindowProperty(display, window, name, 0, 4096, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && type == utf8 && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    // Xlib may hand out a buffer even when the type did not match, so it is freed whatever the
    // outcome above.
    if (data != nullptr)
        XFree(data);
    if (title.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
            title = plain;
            XFree(plain);
        }
    }
    return title;
}

} // namespace x11_test
