// XdndTestSource: another program that drops files on a window of an X
// display as a desktop's file manager does, through XDND version 5. A
// window of its own (never shown) owns the XdndSelection and names the
// source; the drop goes to the XDND-aware top-level window under the
// pointer (or to the proxy it names), offers "text/uri-list", and hands the
// files' file:// URIs over when the target asks for them.
//
// The pointer is real input: DropAt moves it over the drop spot with
// xdotool before it drops, and Drop drops wherever it rests. Every wait has
// a deadline, so a target that never answers fails the drop instead of
// hanging the test. One object serves one thread, one drop at a time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace x11_test {

class XdndTestSource {
public:
    // What became of one drop.
    struct Outcome {
        // The target took the drop and reported it done.
        bool finished = false;
        // The window the drop went to, 0 when none was found.
        unsigned long target = 0;
        // How often the target asked for the URI list.
        int requests = 0;
        // Why the drop did not finish; empty when it did.
        std::string error;
    };

    // display ":N", or $DISPLAY when empty.
    explicit XdndTestSource(const std::string& display = "");
    ~XdndTestSource();
    XdndTestSource(const XdndTestSource&) = delete;
    XdndTestSource& operator=(const XdndTestSource&) = delete;

    bool IsOpen() const { return fDisplay != nullptr; }

    // Drops the files (absolute paths) at the pointer, waiting at most
    // `seconds` in all for the target's answers.
    Outcome Drop(const std::vector<std::string>& paths, double seconds);
    // Moves the pointer to (x, y) of the screen with xdotool, then drops.
    Outcome DropAt(int x, int y, const std::vector<std::string>& paths, double seconds);

    // The text/uri-list of the paths: one "file://" URI a line, each line
    // ended by CR LF, every byte but unreserved ones and '/' percent-encoded.
    static std::string UriList(const std::vector<std::string>& paths);

private:
    struct Target {
        unsigned long window = 0; // under the pointer, named in every message
        unsigned long to = 0;     // where the messages go: the window or its proxy
        long version = 0;
    };

    bool FindTarget(int x, int y, Target* target, std::string* error) const;
    bool ReadLong(unsigned long window, unsigned long property, unsigned long type,
                  long* value) const;
    // A server timestamp, from a change of the source window's own type list.
    bool ServerTime(unsigned long* time);
    void Send(const Target& target, int message, long l1, long l2, long l3, long l4);
    // Handles events until done() holds; false when the drop's deadline
    // came first.
    bool Serve(const std::function<bool()>& done);
    void Handle(_XEvent& event);
    void Answer(_XEvent& event);

    _XDisplay* fDisplay = nullptr; // owned
    std::string fDisplayName;
    unsigned long fWindow = 0;
    std::vector<unsigned long> fAtoms;
    // The server's time, from the last change of the source's type list.
    unsigned long fTime = 0;
    bool fTimeKnown = false;

    // The drop under way.
    std::chrono::steady_clock::time_point fDeadline;
    Target fTarget;
    std::string fUriList;
    bool fStatus = false;
    bool fAccepted = false;
    bool fFinished = false;
    bool fFinishedWell = false;
    bool fLostSelection = false;
    int fRequests = 0;
};

} // namespace x11_test
