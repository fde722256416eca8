/*
 * Offers a list of files to other X11 programs by the XDND protocol, over a connection of its own.
 * Process reports pointer movement, released buttons and Escape, and answers what other clients
 * have sent; acting on that report is left to the caller, through Move, Leave or Drop. The first
 * Move starts an offer by encoding the paths and taking the selection, and later ones follow the
 * pointer from target to target. After a successful Drop the data stays available until the target
 * reports that it has finished or a deadline passes, so Process has to keep being called after the
 * drag itself is over.
 */
#include "XdndSource.h"

#include <OS.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>

namespace BPrivate {

namespace {

// The protocol version we speak; a target speaking an older one below 3
// reads the messages differently and is left alone.
constexpr int kVersion = 5;
constexpr int kOldestVersion = 3;
// How long a target that took the drop may take to fetch the files.
constexpr bigtime_t kFinishWait = 10000000;
// How long the drop waits for the answer to the last position.
constexpr bigtime_t kStatusWait = 1000000;

// Xlib's error handler is one for the whole process and, by default, ends
// it. Errors on our connection (a target window gone between two requests)
// are expected and dropped; others go to the handler that was there.
Display* gQuietDisplay = nullptr; // borrowed: the source's connection
XErrorHandler gPreviousHandler = nullptr;

int quiet_errors(Display* display, XErrorEvent* error) {
    if (display == gQuietDisplay)
        return 0;
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The first long of a property, or false when the window has none of it.
bool read_long(Display* display, Window window, Atom property, Atom type, long* value) {
    // The length of 1 asks for a single 32-bit unit, but Xlib hands format 32 data back as an
    // array of long, which is why the result is read through a long pointer even where long has 64
    // bits. A property of another type fails the check and leaves *value untouched.
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actual,
                                          &format, &count, &after, &data);
    const bool found = status == Success && actual == type && format == 32 && count == 1;
    if (found)
        *value = *reinterpret_cast<long*>(data);
    if (data != nullptr)
        XFree(data);
    return found;
}

} // namespace

XdndSource::XdndSource(const char* displayName) {
    fDisplay = XOpenDisplay(displayName);
    if (fDisplay == nullptr)
        return;
    if (gQuietDisplay == nullptr) {
        gQuietDisplay = fDisplay;
        gPreviousHandler = XSetErrorHandler(quiet_errors);
    }
    // The order matters: each atom gets the index of its name here, and the initializer below
    // fills fAtoms by position. A new name must take the same place in both.
    const char* names[] = {"XdndAware",     "XdndProxy",      "XdndEnter",     "XdndPosition",
                           "XdndStatus",    "XdndLeave",      "XdndDrop",      "XdndFinished",
                           "XdndSelection", "XdndActionCopy", "text/uri-list", "TARGETS"};
    Atom atoms[std::size(names)];
    XInternAtoms(fDisplay, const_cast<char**>(names), int(std::size(names)), False, atoms);
    fAtoms = Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],  atoms[5],
                   atoms[6], atoms[7], atoms[8], atoms[9], atoms[10], atoms[11]};
    // Never mapped: it only names the source and owns the selection.
    fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), -10, -10, 1, 1, 0, 0, 0);
    XFlush(fDisplay);
}

XdndSource::~XdndSource() {
    if (fDisplay == nullptr)
        return;
    if (fOffering)
        Leave();
    XDestroyWindow(fDisplay, fWindow);
    // Waits until the server has handled the requests above, so that any error they cause arrives
    // while quiet_errors is still installed.
    XSync(fDisplay, False);
    if (gQuietDisplay == fDisplay) {
        XSetErrorHandler(gPreviousHandler);
        gQuietDisplay = nullptr;
        gPreviousHandler = nullptr;
    }
    XCloseDisplay(fDisplay);
}

void XdndSource::SetOwnWindows(std::vector<unsigned long> windows) {
    fOwn = std::move(windows);
}

std::string XdndSource::UriList(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        list += "file://";
        // Unsigned matters here: a negative char would widen to more than two hex digits and not
        // fit the four-byte buffer.
        for (unsigned char c : path) {
            if (is_unreserved(c) || c == '/') {
                list += char(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
                list += escaped;
            }
        }
        list += "\r\n";
    }
    return list;
}

// Takes root coordinates and returns 0 when nothing there accepts drops. *version and *proxy mean
// something only when the result is not 0; *proxy is then 0 if the window takes its messages
// itself.
unsigned long XdndSource::TargetAt(int x, int y, int* version, unsigned long* proxy) const {
    const Window root = DefaultRootWindow(fDisplay);
    Window window = root;
    // Down from the root through the windows under the point to the first
    // that takes drops (itself, or through the proxy it names).
    for (int depth = 0; depth < 64; depth++) {
        Window child = None;
        int childX = 0, childY = 0;
        if (!XTranslateCoordinates(fDisplay, root, window, x, y, &childX, &childY, &child) ||
            child == None)
            return 0;
        window = child;
        // Reaching a listed window ends the search, so neither it nor anything inside it can
        // become a target.
        if (std::find(fOwn.begin(), fOwn.end(), window) != fOwn.end())
            return 0;
        long named = 0;
        Window aware = window;
        *proxy = 0;
        if (read_long(fDisplay, window, fAtoms.proxy, XA_WINDOW, &named)) {
            long itself = 0;
            // A proxy is only one when it names itself too.
            if (read_long(fDisplay, Window(named), fAtoms.proxy, XA_WINDOW, &itself) &&
                itself == named) {
                aware = Window(named);
                *proxy = aware;
            }
        }
        long advertised = 0;
        if (read_long(fDisplay, aware, fAtoms.aware, XA_ATOM, &advertised)) {
            *version = int(advertised);
            return window;
        }
    }
    return 0;
}

void XdndSource::SendClient(unsigned long type, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = fDisplay;
    // The event names the target even when it is delivered to a proxy, so the proxy can tell which
    // window is meant.
    event.xclient.window = fTarget;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    std::copy(std::begin(data), std::end(data), event.xclient.data.l);
    XSendEvent(fDisplay, fSendTo, False, NoEventMask, &event);
    XFlush(fDisplay);
}

void XdndSource::SendPosition() {
    // Root x goes in the high 16 bits and y in the low ones: (300, 200) gives 300 * 65536 + 200 =
    // 19661000. The masks keep a negative y from spilling into x.
    const long where = (long(fX & 0xffff) << 16) | long(fY & 0xffff);
    SendClient(fAtoms.position,
               {long(fWindow), 0, where, long(CurrentTime), long(fAtoms.actionCopy)});
    fWaitingStatus = true;
    fPositionPending = false;
}

void XdndSource::SendLeave() {
    if (fTarget != 0)
        SendClient(fAtoms.leave, {long(fWindow), 0, 0, 0, 0});
    // The state is cleared even when there was no target to tell. With fTarget at 0, a late status
    // from the window just left is ignored.
    fTarget = 0;
    fSendTo = 0;
    fAccepted = false;
    fWaitingStatus = false;
    fPositionPending = false;
}

void XdndSource::Grab(bool grab) {
    // If the grab fails, fGrabbed stays false: the drag goes on and the later release skips the
    // ungrab.
    if (grab && !fGrabbed) {
        // Escape must reach us while the pointer is over another program.
        fGrabbed = XGrabKeyboard(fDisplay, DefaultRootWindow(fDisplay), False, GrabModeAsync,
                                 GrabModeAsync, CurrentTime) == GrabSuccess;
    } else if (!grab && fGrabbed) {
        XUngrabKeyboard(fDisplay, CurrentTime);
        fGrabbed = false;
    }
    XFlush(fDisplay);
}

// The paths are read only by the call that starts an offer; until Leave or Drop ends it, later
// calls use just the position.
void XdndSource::Move(const std::vector<std::string>& paths, int x, int y) {
    if (fDisplay == nullptr)
        return;
    if (!fOffering) {
        fOffering = true;
        // A new drag gives up waiting for the previous drop, whose late finished message then no
        // longer matches and cannot reset this offer.
        fDropTarget = 0;
        fData = UriList(paths);
        XSetSelectionOwner(fDisplay, fAtoms.selection, fWindow, CurrentTime);
        Grab(true);
    }
    // Stored even when no target is found, because Process compares the pointer with it to report
    // movement.
    fX = x;
    fY = y;
    int version = 0;
    unsigned long proxy = 0;
    const unsigned long target = TargetAt(x, y, &version, &proxy);
    const bool usable = target != 0 && version >= kOldestVersion;
    if (!usable || target != fTarget) {
        SendLeave();
        if (!usable)
            return;
        fTarget = target;
        fSendTo = proxy != 0 ? proxy : target;
        // Both sides use the lower version: a target at 4 gets 4, one at 6 gets 5. It travels in
        // the top byte of the enter message, whose clear lowest bit says that the types are listed
        // in the message itself.
        fVersion = std::min(version, kVersion);
        SendClient(fAtoms.enter, {long(fWindow), long(fVersion) << 24, long(fAtoms.uriList), 0, 0});
    }
    // At most one position is unanswered at a time. Moves to x = 10, 20 and 30 during one wait
    // leave only 30 to be sent, since SendPosition reads the latest fX and fY.
    if (fWaitingStatus)
        fPositionPending = true;
    else
        SendPosition();
}

void XdndSource::Leave() {
    if (fDisplay == nullptr || !fOffering)
        return;
    SendLeave();
    Reset();
}

// Returns true when the drop message was sent, not when the files have arrived. May block for
// about a second, as times are in microseconds.
bool XdndSource::Drop() {
    if (fDisplay == nullptr || !fOffering)
        return false;
    // The answer to the last position says whether the target takes it.
    const bigtime_t deadline = system_time() + kStatusWait;
    // If a position was held back, HandleClient sends it on receiving the answer and sets
    // fWaitingStatus again, so the loop goes on to wait for the newest position under the same
    // deadline.
    while (fTarget != 0 && fWaitingStatus && system_time() < deadline) {
        if (XPending(fDisplay) == 0) {
            snooze(2000);
            continue;
        }
        XEvent event;
        XNextEvent(fDisplay, &event);
        Input ignored;
        Handle(&event, &ignored);
    }
    bool sent = false;
    if (fTarget != 0 && fAccepted) {
        SendClient(fAtoms.drop, {long(fWindow), 0, long(CurrentTime), 0, 0});
        fDropTarget = fTarget;
        fDropDeadline = system_time() + kFinishWait;
        sent = true;
        // Cleared by hand rather than through SendLeave, which would send the target a leave right
        // after its drop.
        fTarget = 0;
        fSendTo = 0;
        fAccepted = false;
        fWaitingStatus = false;
        fPositionPending = false;
    } else {
        SendLeave();
    }
    fOffering = false;
    Grab(false);
    // After a sent drop, fData and the selection must survive, because the target asks for the
    // data only now. Without one, everything is released at once.
    if (!sent)
        Reset();
    return sent;
}

void XdndSource::Reset() {
    fOffering = false;
    Grab(false);
    fDropTarget = 0;
    fData.clear();
    // Another client may have taken the selection since; setting the owner to None then would take
    // it away from that client.
    if (XGetSelectionOwner(fDisplay, fAtoms.selection) == fWindow)
        XSetSelectionOwner(fDisplay, fAtoms.selection, None, CurrentTime);
    XFlush(fDisplay);
}

bool XdndSource::Busy() const {
    return fOffering || fDropTarget != 0;
}

void XdndSource::HandleClient(const void* raw) {
    const XClientMessageEvent& event = static_cast<const XEvent*>(raw)->xclient;
    if (event.format != 32)
        return;
    const Window from = Window(event.data.l[0]);
    // The sender is checked so that an answer from an earlier target cannot count for the current
    // one.
    if (event.message_type == fAtoms.status && from == fTarget && fTarget != 0) {
        fWaitingStatus = false;
        fAccepted = (event.data.l[1] & 1) != 0;
        if (fPositionPending)
            SendPosition();
    } else if (event.message_type == fAtoms.finished && from == fDropTarget && fDropTarget != 0) {
        Reset();
    }
}

// Each request gets a reply, so the requestor is not left waiting. The property stays None,
// meaning refusal, unless the data was written: for another selection, an unsupported type, no
// data or a list too long for one request.
void XdndSource::AnswerSelection(const void* raw) {
    const XSelectionRequestEvent& request = static_cast<const XEvent*>(raw)->xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = fDisplay;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Old clients name no property: the target's name is used.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == fAtoms.selection && !fData.empty()) {
        if (request.target == fAtoms.targets) {
            const Atom targets[] = {fAtoms.targets, fAtoms.uriList};
            XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets),
                            int(std::size(targets)));
            reply.xselection.property = property;
        } else if (request.target == fAtoms.uriList && fData.size() <= MaxPropertyBytes()) {
            XChangeProperty(fDisplay, request.requestor, property, fAtoms.uriList, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(fData.data()),
                            int(fData.size()));
            reply.xselection.property = property;
        }
    }
    // Sent after the property is written, since the requestor reads it on this notice.
    XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
    XFlush(fDisplay);
}

size_t XdndSource::MaxPropertyBytes() const {
    // One request carries the property (no incremental transfer); its
    // length is counted in 4-byte units, less room for the request itself.
    long units = XExtendedMaxRequestSize(fDisplay);
    if (units == 0)
        units = XMaxRequestSize(fDisplay);
    // With 65535 units, for example, this gives 262140 - 64 = 262076 bytes.
    return size_t(units) * 4 - 64;
}

void XdndSource::Handle(const void* raw, Input* input) {
    const XEvent& event = *static_cast<const XEvent*>(raw);
    switch (event.type) {
    case ClientMessage:
        HandleClient(&event);
        break;
    case SelectionRequest:
        AnswerSelection(&event);
        break;
    case KeyPress: {
        // XLookupKeysym takes a non-const pointer, hence the copy; index 0 is the key without
        // modifiers.
        XKeyEvent key = event.xkey;
        if (fOffering && XLookupKeysym(&key, 0) == XK_Escape)
            input->escape = true;
        break;
    }
    default:
        break;
    }
}

// Never waits for events: it handles those already there and returns. Without a drag under way,
// the pointer is not queried and the movement and button fields keep their defaults.
XdndSource::Input XdndSource::Process() {
    Input input;
    if (fDisplay == nullptr)
        return input;
    if (fOffering) {
        // Asked before the queue is read, so that what a target said
        // before the buttons went up is handled before the drop.
        Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (XQueryPointer(fDisplay, DefaultRootWindow(fDisplay), &root, &child, &rootX, &rootY, &x,
                          &y, &mask)) {
            input.moved = rootX != fX || rootY != fY;
            input.x = rootX;
            input.y = rootY;
            const unsigned int held = Button1Mask | Button2Mask | Button3Mask;
            input.buttonsUp = (mask & held) == 0;
        }
    }
    while (XPending(fDisplay) > 0) {
        XEvent event;
        XNextEvent(fDisplay, &event);
        Handle(&event, &input);
    }
    // A target that never reports finishing would otherwise keep Busy true and the selection held.
    if (fDropTarget != 0 && system_time() > fDropDeadline)
        Reset();
    return input;
}

} // namespace BPrivate
