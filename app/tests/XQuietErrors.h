// XQuietErrors: X errors on the test helpers' own connections are answers,
// not faults (a window they look at may be gone by the time they ask), so
// they are ignored there; errors on any other connection of the process (the
// SDL backend's, in a test that runs the display server) still go to the
// handler that was installed before. The handler is installed once, by the
// first connection added, and stays: another library may have installed
// one over it since, so putting the old one back could undo that one.
#pragma once

struct _XDisplay;

namespace x11_test {

class XQuietErrors {
public:
    static void Add(_XDisplay* display);
    // Before the connection is closed.
    static void Remove(_XDisplay* display);
};

} // namespace x11_test
