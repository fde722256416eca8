// Helpers for the application tests: a real MyApplication run in the test
// process, with the command line given per test and a script run once it is
// ready; the windows it opened are recorded and closed at the end.
#pragma once

#include <Entry.h>
#include <OS.h>

#include <functional>
#include <string>
#include <vector>

#include "MyApplication.h"

namespace app_test {

constexpr bigtime_t kTimeout = 15000000;
// Posted to the application after a script's messages: records the windows
// and closes them all, which ends the run.
constexpr uint32 kFinish = 'tFin';

class TestApplication : public MyApplication {
public:
    // Runs after MyApplication::ReadyToRun; posts kFinish when it returns
    // unless it returns false (then the script posts kFinish itself).
    std::function<bool(TestApplication&)> script;
    // The folder of each window the application opened, in order.
    std::vector<std::string> folders;
    // Stops the job team at quit, as the program does; the tests that run
    // several applications in one process keep it open.
    bool stopTeamAtQuit = false;

    void ReadyToRun() override;
    void MessageReceived(BMessage* message) override;
    void Quit() override;

    // The windows it opened and has not closed yet (borrowed).
    const std::vector<BWindow*>& Windows() const { return fWindows; }

protected:
    void WindowOpened(BWindow* window) override;

private:
    std::vector<BWindow*> fWindows;
};

// Runs `app` with the command line `arguments` (after the program name)
// until it quits; fails the test when it does not end in time.
void RunApplication(TestApplication& app, const std::vector<std::string>& arguments);

// The path of a ref, "" when it has none.
std::string PathOf(const entry_ref& ref);
std::string HomePath();

// A folder under the test's TMPDIR, removed with the object.
class Scratch {
public:
    Scratch();
    ~Scratch();
    const std::string& Path() const { return fPath; }
    std::string Make(const std::string& relative, bool folder);
    entry_ref Ref(const std::string& relative) const;

private:
    std::string fPath;
};

} // namespace app_test
