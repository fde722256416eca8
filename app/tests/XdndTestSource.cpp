/*
 * Plays the source side of an XDND drag, so a test can drop files on another client's window
 * without a real drag. Drop takes the selection, finds the aware window under the pointer and
 * sends enter, position and drop. Between these steps Serve pumps events until a flag is set or
 * the deadline passes; Handle sets the flags, and Answer gives the target the URI list when it
 * asks. The flags and the deadline are members that Drop resets, so one object carries out one
 * drop at a time.
 */
#include "XdndTestSource.h"

#include "XQuietErrors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

extern char** environ;

namespace x11_test {

namespace {

using Clock = std::chrono::steady_clock;

// The version this source speaks, and the least it speaks to: version 3
// put XdndAware on top-level windows only and gave every message its
// timestamp.
constexpr long kVersion = 5;
constexpr long kLeastVersion = 3;
// Windows nest only so deep below the root on a desktop.
constexpr int kMaxDepth = 16;
constexpr int kPollMs = 10;

// These values index both kAtomNames and fAtoms, so the order here and in the name table must stay
// the same, with kAtomCount last.
enum {
    kAware,
    kProxy,
    kEnter,
    kPosition,
    kStatus,
    kLeave,
    kDrop,
    kFinished,
    kSelection,
    kTypeList,
    kActionCopy,
    kUriList,
    kTargets,
    kAtomCount
};

const char* const kAtomNames[kAtomCount] = {
    "XdndAware",      "XdndProxy",     "XdndEnter",    "XdndPosition",  "XdndStatus",
    "XdndLeave",      "XdndDrop",      "XdndFinished", "XdndSelection", "XdndTypeList",
    "XdndActionCopy", "text/uri-list", "TARGETS",
};

// Plain ASCII ranges instead of isalnum, so the locale cannot change which bytes are escaped.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Runs xdotool on the display; false when it could not run or failed.
bool Xdotool(const std::string& display, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char*> argv;
    // argv, and envp below, point into the strings themselves, so neither vector of strings may
    // change once its pointers are taken.
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    if (!display.empty())
        variables.push_back("DISPLAY=" + display);
    // The inherited DISPLAY is left out when one was given, or the child would find two entries.
    // With an empty display the environment passes through unchanged.
    for (char** variable = environ; *variable != nullptr; variable++) {
        if (display.empty() || std::strncmp(*variable, "DISPLAY=", 8) != 0)
            variables.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "xdotool", &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    int status = 0;
    // A child killed by a signal counts as failed, as does a nonzero exit code.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

XdndTestSource::XdndTestSource(const std::string& display) : fDisplayName(display) {
    fDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (fDisplay == nullptr)
        return;
    XQuietErrors::Add(fDisplay);
    Atom atoms[kAtomCount];
    // Fetches the atoms together instead of one round trip for each name. False creates names the
    // server does not know yet; the cast is there because Xlib's parameter lacks const.
    XInternAtoms(fDisplay, const_cast<char**>(kAtomNames), kAtomCount, False, atoms);
    fAtoms.assign(std::begin(atoms), std::end(atoms));
    // Never mapped: it names the source, owns the selection and hears the
    // answers.
    fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), -10, -10, 1, 1, 0, 0, 0);
    // ServerTime depends on this mask. Client messages and selection events reach the window
    // without being selected.
    XSelectInput(fDisplay, fWindow, PropertyChangeMask);
    XSync(fDisplay, False);
}

XdndTestSource::~XdndTestSource() {
    if (fDisplay == nullptr)
        return;
    XDestroyWindow(fDisplay, fWindow);
    // Brings in errors from requests still under way while the connection is still on the quiet
    // list.
    XSync(fDisplay, False);
    XQuietErrors::Remove(fDisplay);
    XCloseDisplay(fDisplay);
}

std::string XdndTestSource::UriList(const std::vector<std::string>& paths) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::string& path : paths) {
        list += "file://";
        for (const char byte : path) {
            // Where char is signed, a byte above 0x7f would be negative and index kHex out of
            // bounds.
            const auto c = static_cast<unsigned char>(byte);
            if (IsUnreserved(c) || c == '/') {
                list += char(c);
            } else {
                list += '%';
                list += kHex[c >> 4];
                list += kHex[c & 0xf];
            }
        }
        list += "\r\n";
    }
    return list;
}

XdndTestSource::Outcome XdndTestSource::DropAt(int x, int y, const std::vector<std::string>& paths,
                                               double seconds) {
    // Drop asks the server where the pointer is, so moving it is all that chooses the target. The
    // time xdotool takes does not count against seconds.
    if (!Xdotool(fDisplayName, {"mousemove", std::to_string(x), std::to_string(y)})) {
        Outcome outcome;
        outcome.error = "xdotool could not move the pointer";
        return outcome;
    }
    return Drop(paths, seconds);
}

XdndTestSource::Outcome XdndTestSource::Drop(const std::vector<std::string>& paths,
                                             double seconds) {
    Outcome outcome;
    if (fDisplay == nullptr) {
        outcome.error = "no X display";
        return outcome;
    }
    // One deadline covers the waits for the timestamp, the status and the finish together, so a
    // slow early step leaves less time for the later ones.
    fDeadline = Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    fTarget = Target();
    fUriList = UriList(paths);
    fStatus = fAccepted = fFinished = fFinishedWell = fLostSelection = false;
    fRequests = 0;

    Time time = CurrentTime;
    // ICCCM wants a real server time for taking a selection, not CurrentTime. The same value goes
    // into the position and drop messages and into the release at the end.
    if (!ServerTime(&time)) {
        outcome.error = "no timestamp from the X server";
        return outcome;
    }
    const Atom selection = fAtoms[kSelection];
    XSetSelectionOwner(fDisplay, selection, fWindow, time);
    // XSetSelectionOwner reports no failure, and the server ignores a time older than the last
    // change of owner, so only asking for the owner shows whether it worked.
    if (XGetSelectionOwner(fDisplay, selection) != fWindow) {
        outcome.error = "the XdndSelection could not be taken";
        return outcome;
    }
    // Notices of the selection's loss from before it was taken are stale.
    fLostSelection = false;

    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // Only x and y, the position relative to the root, are used; the call needs somewhere to put
    // the rest.
    XQueryPointer(fDisplay, DefaultRootWindow(fDisplay), &root, &child, &x, &y, &windowX, &windowY,
                  &buttons);
    if (!FindTarget(x, y, &fTarget, &outcome.error)) {
        XSetSelectionOwner(fDisplay, selection, None, time);
        XSync(fDisplay, False);
        return outcome;
    }
    outcome.target = fTarget.window;

    // One type only: the list goes in XdndEnter itself (bit 0 clear).
    Send(fTarget, kEnter, fTarget.version << 24, long(fAtoms[kUriList]), 0, 0);
    // The position is packed with x in the high 16 bits and y in the low ones: (100, 50) becomes
    // 0x00640032.
    Send(fTarget, kPosition, 0, long((unsigned(x) & 0xffff) << 16 | (unsigned(y) & 0xffff)),
         long(time), long(fAtoms[kActionCopy]));
    // When no status comes or the drop is refused, XdndLeave tells the target that the drag is
    // over, so it need not keep waiting for a drop.
    if (!Serve([this] { return fStatus; })) {
        Send(fTarget, kLeave, 0, 0, 0, 0);
        outcome.error = "the target sent no XdndStatus";
    } else if (!fAccepted) {
        Send(fTarget, kLeave, 0, 0, 0, 0);
        outcome.error = "the target refused the drop";
    } else {
        Send(fTarget, kDrop, 0, long(time), 0, 0);
        // The target fetches the URI list during this wait, as Serve also handles its selection
        // requests. Losing the selection ends the wait early, since the list can then no longer be
        // fetched from here.
        if (!Serve([this] { return fFinished || fLostSelection; }))
            outcome.error = "the target sent no XdndFinished";
        else if (fLostSelection)
            outcome.error = "another client took the XdndSelection";
        else if (!fFinishedWell)
            outcome.error = "the target finished without taking the drop";
        else
            outcome.finished = true;
    }
    outcome.requests = fRequests;
    // Skipped once another client owns the selection, which is then not ours to clear.
    if (!fLostSelection)
        XSetSelectionOwner(fDisplay, selection, None, time);
    XSync(fDisplay, False);
    return outcome;
}

bool XdndTestSource::ReadLong(unsigned long window, unsigned long property, unsigned long type,
                              long* value) const {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fDisplay, window, property, 0, 1, False, type, &actual,
                                          &format, &count, &after, &data);
    // Just one item is requested, so a longer property passes too and gives its first value. Any
    // failure leaves *value untouched.
    const bool found = status == Success && actual == type && format == 32 && count == 1;
    if (found)
        *value = *reinterpret_cast<long*>(data);
    if (data != nullptr)
        XFree(data);
    return found;
}

bool XdndTestSource::FindTarget(int x, int y, Target* target, std::string* error) const {
    const Window root = DefaultRootWindow(fDisplay);
    Window parent = root;
    // Down from the root's child under the pointer: a window manager's
    // frame lies over the client window that is aware.
    for (int depth = 0; depth < kMaxDepth; depth++) {
        int childX = 0;
        int childY = 0;
        Window child = None;
        // Each round goes one level deeper, for example from the root to a frame without XdndAware
        // and then to the client window inside it. No child means the deepest window under the
        // point has been reached.
        if (!XTranslateCoordinates(fDisplay, root, parent, x, y, &childX, &childY, &child) ||
            child == None)
            break;
        // A proxy counts only when it names itself as well.
        long proxy = 0;
        long proxyOfProxy = 0;
        Window to = child;
        if (ReadLong(child, fAtoms[kProxy], XA_WINDOW, &proxy) &&
            ReadLong(Window(proxy), fAtoms[kProxy], XA_WINDOW, &proxyOfProxy) &&
            proxyOfProxy == proxy)
            to = Window(proxy);
        long version = 0;
        if (ReadLong(to, fAtoms[kAware], XA_ATOM, &version)) {
            // Too old a version ends the search with an error; windows further down are not tried.
            if (version < kLeastVersion) {
                *error =
                    "the window under the pointer speaks XDND version " + std::to_string(version);
                return false;
            }
            // The two differ only with a proxy: messages are delivered to the proxy but still name
            // the window under the pointer.
            target->window = child;
            target->to = to;
            // Both sides speak the lower version: a target with 4 gets 4, one with 6 gets 5. It
            // fills the top byte of XdndEnter's flags, and Handle needs it to judge XdndFinished.
            target->version = std::min(version, kVersion);
            return true;
        }
        parent = child;
    }
    *error = "no XDND-aware window under the pointer at (" + std::to_string(x) + ", " +
             std::to_string(y) + ")";
    return false;
}

bool XdndTestSource::ServerTime(unsigned long* time) {
    fTimeKnown = false;
    const Atom type = fAtoms[kUriList];
    // Writing a property on our own window brings a PropertyNotify that carries the server's time,
    // even if the value is the same as before. Handle looks for this very atom, so the two must
    // agree.
    XChangeProperty(fDisplay, fWindow, fAtoms[kTypeList], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    XFlush(fDisplay);
    if (!Serve([this] { return fTimeKnown; }))
        return false;
    *time = fTime;
    return true;
}

void XdndTestSource::Send(const Target& target, int message, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = fDisplay;
    event.xclient.window = target.window;
    event.xclient.message_type = fAtoms[size_t(message)];
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(fWindow);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the server sends the event to the client that created the
    // destination window, whatever that client has selected.
    XSendEvent(fDisplay, target.to, False, NoEventMask, &event);
    XFlush(fDisplay);
}

bool XdndTestSource::Serve(const std::function<bool()>& done) {
    while (!done()) {
        // Queued events are handled before the deadline is looked at, so an answer that has
        // already arrived still counts. XPending also flushes requests not sent yet.
        if (XPending(fDisplay) > 0) {
            XEvent event;
            XNextEvent(fDisplay, &event);
            Handle(event);
            continue;
        }
        if (Clock::now() >= fDeadline)
            return false;
        pollfd wait{ConnectionNumber(fDisplay), POLLIN, 0};
        poll(&wait, 1, kPollMs);
    }
    return true;
}

void XdndTestSource::Handle(XEvent& event) {
    switch (event.type) {
    case ClientMessage: {
        const XClientMessageEvent& message = event.xclient;
        // Answers name the target's window first.
        if (message.format != 32 || Window(message.data.l[0]) != fTarget.window)
            break;
        // Bit 0 of the second value says whether the target would take the drop here. If several
        // status messages come, the last one handled decides.
        if (message.message_type == fAtoms[kStatus]) {
            fStatus = true;
            fAccepted = (message.data.l[1] & 1) != 0;
        } else if (message.message_type == fAtoms[kFinished]) {
            fFinished = true;
            // Before version 5 a target could not say it refused.
            fFinishedWell = fTarget.version < 5 || (message.data.l[1] & 1) != 0;
        }
        break;
    }
    case SelectionRequest:
        Answer(event);
        break;
    case PropertyNotify:
        if (event.xproperty.window == fWindow && event.xproperty.atom == fAtoms[kTypeList]) {
            fTime = event.xproperty.time;
            fTimeKnown = true;
        }
        break;
    case SelectionClear:
        // Giving the selection up after a drop tells the source too: that
        // notice may come during the next drop, which owns it again.
        if (event.xselectionclear.selection == fAtoms[kSelection] &&
            XGetSelectionOwner(fDisplay, fAtoms[kSelection]) != fWindow)
            fLostSelection = true;
        break;
    default:
        break;
    }
}

void XdndTestSource::Answer(XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = fDisplay;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None means refusal, and it stays unless a branch below has stored data. A refused request is
    // answered as well, so the requestor does not wait in vain.
    reply.xselection.property = None;
    // Clients older than the ICCCM leave the property out.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.owner == fWindow && request.selection == fAtoms[kSelection]) {
        if (request.target == fAtoms[kUriList]) {
            XChangeProperty(
                fDisplay, request.requestor, property, fAtoms[kUriList], 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(fUriList.data()), int(fUriList.size()));
            reply.xselection.property = property;
            // Counts deliveries of the list only; a question about TARGETS does not show up in
            // Outcome's requests.
            fRequests++;
        } else if (request.target == fAtoms[kTargets]) {
            // Atom is as wide as a long, which is what Xlib expects for items of format 32.
            const Atom targets[] = {fAtoms[kTargets], fAtoms[kUriList]};
            XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets),
                            int(std::size(targets)));
            reply.xselection.property = property;
        }
    }
    // Sent only after the property is written, because the requestor reads the property as soon as
    // this notice arrives.
    XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
    XFlush(fDisplay);
}

} // namespace x11_test
