// XWindowWatch: the titles of the top-level windows that an X display
// shows, noted as the server maps them, however briefly they stay: the
// progress window of a small copy may close again within a fraction of a
// second, before any look at the screen could find it. A thread of its own,
// on a connection of its own, hears the root's map notices and reads each
// window's title at once; a window mapped before its title was set is noted
// when the title comes. Create it before the windows it should see.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace x11_test {

class XWindowWatch {
public:
    // display ":N", or $DISPLAY when empty.
    explicit XWindowWatch(const std::string& display = "");
    // Stops and joins the thread, then closes the connection.
    ~XWindowWatch();
    XWindowWatch(const XWindowWatch&) = delete;
    XWindowWatch& operator=(const XWindowWatch&) = delete;

    bool IsOpen() const { return fDisplay != nullptr; }

    // The titles of the windows mapped since the watch began, in order; a
    // window mapped again is noted again.
    std::vector<std::string> Mapped() const;
    int CountMapped(const std::string& title) const;

    // A window's title (_NET_WM_NAME, else WM_NAME); empty when it has none
    // or is gone.
    static std::string TitleOf(_XDisplay* display, unsigned long window);

private:
    void Listen();
    void Note(const std::string& title);

    _XDisplay* fDisplay = nullptr; // owned; used by the thread alone once it runs
    std::thread fThread;
    std::atomic<bool> fQuit{false};
    mutable std::mutex fLock;
    std::vector<std::string> fMapped;
};

} // namespace x11_test
