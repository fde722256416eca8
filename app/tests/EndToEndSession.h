// One end-to-end session: a virtual X screen of its own (Xvfb on a free
// display, no window manager), a scratch home with the XDG folders inside it
// and a fixture folder, and the built `corvane` started on it with the SDL2
// backend. Input reaches the program as real X events through xdotool
// (started without a shell); what it shows is read from the X server only:
// the top-level windows, their titles and frames, and captures of the
// screen. The session owns every process it starts and ends them, with the
// scratch folder, when it goes.
#pragma once

#include <string>
#include <vector>

#include "EndToEndCapture.h"

struct _XDisplay;

namespace end_to_end {

using WindowId = unsigned long;

class EndToEndSession {
public:
    EndToEndSession();
    ~EndToEndSession();
    EndToEndSession(const EndToEndSession&) = delete;
    EndToEndSession& operator=(const EndToEndSession&) = delete;

    // What is missing to run a session (Xvfb, xdotool), or empty.
    static std::string MissingTools();

    bool StartDisplay(std::string* error);

    // The session's X display, ":N", once started.
    const std::string& DisplayName() const { return fDisplayName; }
    const std::string& Scratch() const { return fScratch; }
    const std::string& Home() const { return fHome; }
    std::string ConfigHome() const { return fHome + "/.config"; }
    std::string DataHome() const { return fHome + "/.local/share"; }
    // Put before the system's folders on the program's PATH.
    std::string FakeBin() const { return fScratch + "/bin"; }
    // The folder the browser shows unless told otherwise.
    std::string Fixture() const { return fHome + "/fixture"; }

    // The program runs as the unprivileged user "nobody" (65534), which then
    // owns the scratch folder; false when that user cannot be taken.
    bool RunUnprivileged();
    bool IsUnprivileged() const { return fUnprivileged; }

    bool StartBrowser(const std::vector<std::string>& folders, std::string* error);
    // Waits for the program to end by itself; its exit status in *status.
    bool WaitForBrowserExit(double seconds, int* status);
    void StopBrowser();
    // What the program wrote to its standard error and output.
    std::string BrowserLog() const;

    // The program's top-level windows that are shown, bottom first.
    std::vector<WindowId> ShownWindows() const;
    std::string Title(WindowId window) const;
    // On screen, from the X server.
    Box Frame(WindowId window) const;
    Box Screen() const;
    EndToEndCapture Capture(Box onScreen) const;

    // Runs xdotool on the session's display with these arguments.
    bool Xdotool(const std::vector<std::string>& arguments) const;

private:
    bool StopProcess(int* pid, bool group);

    std::string fScratch;
    std::string fHome;
    std::string fDisplayName;
    int fDisplayPid = -1;
    int fBrowserPid = -1;
    bool fUnprivileged = false;
    _XDisplay* fDisplay = nullptr; // owned, closed at the end
};

} // namespace end_to_end
