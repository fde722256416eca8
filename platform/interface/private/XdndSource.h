// XdndSource: offers the files of a drag that left our windows to the other
// programs of an X11 display, as the source of the XDND protocol.
//
// It talks to the display on a connection of its own, so the protocol's
// messages and selection requests never meet SDL's handling of its own
// windows. The SDL backend feeds it the pointer while a drag is outside our
// windows (Move), and ends the offer with Drop or Leave; Process, called on
// every turn of the server, answers the target (XdndStatus, the
// "text/uri-list" selection, XdndFinished) and reports Escape. While the
// offer is up, the keyboard is grabbed so that Escape reaches us wherever
// the pointer is. Every call is made on the server's thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct _XDisplay;

namespace BPrivate {

class XdndSource {
public:
    // Opens a connection to the display named (NULL: $DISPLAY); IsOpen()
    // says whether it could.
    explicit XdndSource(const char* displayName);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    bool IsOpen() const { return fDisplay != nullptr; }

    // Our own top-level windows, never offered to (SDL makes them drop
    // targets of their own).
    void SetOwnWindows(std::vector<unsigned long> windows);

    // The drag is at (x, y) of the screen, outside our windows: the target
    // under it hears of the files (paths) as XdndEnter and XdndPosition.
    void Move(const std::vector<std::string>& paths, int x, int y);
    // Back over our windows, or cancelled: the target hears XdndLeave.
    void Leave();
    // The buttons went up: a target that accepted gets XdndDrop and the
    // selection until it finishes (or a timeout passes); any other hears
    // XdndLeave. True when a drop was sent.
    bool Drop();

    struct Input {
        bool moved = false;
        int x = 0, y = 0;
        bool buttonsUp = false; // no button is held any more
        bool escape = false;
    };
    // Handles what came on the connection; while a drag is offered, also
    // where the pointer is and whether Escape was pressed.
    Input Process();
    // A drag is offered, or a drop waits for its target to finish.
    bool Busy() const;

    // The files as "text/uri-list": file:// URIs whose paths are
    // percent-encoded byte for byte (all but unreserved characters and
    // '/'), each line ended by CRLF.
    static std::string UriList(const std::vector<std::string>& paths);

private:
    unsigned long TargetAt(int x, int y, int* version, unsigned long* proxy) const;
    void SendClient(unsigned long type, const long (&data)[5]);
    void SendPosition();
    void SendLeave();
    void Reset();
    void Grab(bool grab);
    void AnswerSelection(const void* request);
    // The longest list one property change can carry on this connection.
    size_t MaxPropertyBytes() const;
    void HandleClient(const void* event);
    // One event of the connection; Escape is noted in input.
    void Handle(const void* event, Input* input);

    _XDisplay* fDisplay = nullptr; // owned: closed in the destructor
    unsigned long fWindow = 0;     // our source window on that connection
    std::vector<unsigned long> fOwn;

    struct Atoms {
        unsigned long aware, proxy, enter, position, status, leave, drop, finished, selection,
            actionCopy, uriList, targets;
    } fAtoms{};

    std::string fData;         // what the selection gives
    unsigned long fTarget = 0; // the XdndAware window under the pointer
    unsigned long fSendTo = 0; // where its messages go (its proxy, or it)
    int fVersion = 0;
    bool fAccepted = false;
    bool fWaitingStatus = false;
    bool fPositionPending = false;
    int fX = 0, fY = 0;
    bool fOffering = false;
    bool fGrabbed = false;
    // After a drop: the target that should finish, and until when (µs).
    unsigned long fDropTarget = 0;
    long long fDropDeadline = 0;
};

} // namespace BPrivate
