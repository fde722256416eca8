/*
 * Runs the browser on a virtual X display of its own, with a scratch folder as its home, and lets
 * scenarios send input and look at the screen. StartDisplay has to succeed first, since the
 * browser, xdotool and the window queries all depend on its display name or connection.
 * RunUnprivileged only sets a flag, so it must come before StartBrowser, which acts on it. One
 * browser runs at a time, in its own process group, and fBrowserPid is positive exactly while
 * there is one to stop or wait for. The destructor undoes everything in reverse: browser,
 * connection, display server, scratch folder.
 */
#include "EndToEndSession.h"

#include "XWindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace end_to_end {

namespace {

namespace fs = std::filesystem;

// Serves as both user and group id when the browser runs without root's rights.
constexpr uid_t kNobody = 65534;
// One allowance for the whole start: the wait for the display number and the attempts to connect
// share the same deadline.
constexpr double kDisplayStartSeconds = 60;
constexpr double kStopSeconds = 10;

using Clock = std::chrono::steady_clock;

// Fractions count down to the millisecond, so 0.25 is 250 ms. The steady clock keeps a change of
// the system time from moving a deadline.
Clock::time_point DeadlineIn(double seconds) {
    return Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Looks through PATH as a shell would, with a short default when it is unset. Empty entries are
// skipped and so do not stand for the current folder.
bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Windows come and go while they are looked at: errors about a window that
// is gone are answers, not faults.
int IgnoreXErrors(Display*, XErrorEvent*) {
    // Xlib's default handler would end the test process. With this one, a call about a vanished
    // window just reports failure through its return value, which the callers check.
    return 0;
}

// argv and envp for exec, kept alive by the vectors of strings.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    // The pointers lead into the strings themselves, so the vector must not be changed or
    // destroyed before exec. {"xdotool", "key"} gives three entries, the last being the null that
    // exec needs to find the end.
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The log of a child: its standard output and error, appended.
int OpenLog(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// A child goes with the test, even one that is killed before it can stop
// its children.
void DieWithParent(pid_t parent) {
    // The signal is sent only for a parent that dies after this call. One that died between fork
    // and here is noticed by the changed parent id, which is why the caller reads its own pid
    // before forking.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(125);
}

void IntoLog(int log) {
    const int input = open("/dev/null", O_RDONLY);
    if (input >= 0)
        dup2(input, STDIN_FILENO);
    if (log >= 0) {
        // The copies made by dup2 lose the close-on-exec flag, so the program keeps its output and
        // error streams while the original log descriptor closes at exec.
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Changes links themselves and not what they point to, so nothing outside the tree changes owner.
// Stops at the first failure.
void ChownTree(const fs::path& root, uid_t user) {
    std::error_code ignored;
    if (lchown(root.c_str(), user, user) != 0)
        return;
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (lchown(it->path().c_str(), user, user) != 0)
            return;
    }
}

} // namespace

EndToEndSession::EndToEndSession() {
    std::string pattern = (fs::temp_directory_path() / "corvane-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        fScratch = pattern;
    fHome = fScratch + "/home";
    std::error_code ignored;
    for (const std::string& folder : {fHome + "/.config", fHome + "/.local/share",
                                      fHome + "/.cache", fScratch + "/bin", fScratch + "/run"})
        fs::create_directories(folder, ignored);
    // mkdtemp creates the folder for its owner alone; the browser must be able to enter it when it
    // runs as another user.
    chmod(fScratch.c_str(), 0755);
    chmod((fScratch + "/run").c_str(), 0700);
}

EndToEndSession::~EndToEndSession() {
    StopBrowser();
    if (fDisplay != nullptr)
        XCloseDisplay(fDisplay);
    // The server was not given a process group of its own, so it is signalled by its plain pid.
    StopProcess(&fDisplayPid, false);
    if (!fScratch.empty()) {
        std::error_code ignored;
        // Folders made unreadable for a scenario are opened up first.
        for (auto it = fs::recursive_directory_iterator(fScratch, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            // Each folder is opened up before the iterator steps into it, so nested ones can be
            // reached too. Links are passed over because chmod would follow them.
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                chmod(it->path().c_str(), 0755);
        }
        fs::remove_all(fScratch, ignored);
    }
}

// Gives the names joined by commas, such as "Xvfb, xdotool", or an empty string when both are
// found.
std::string EndToEndSession::MissingTools() {
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!OnPath(tool))
            missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    return missing;
}

bool EndToEndSession::StartDisplay(std::string* error) {
    if (fScratch.empty()) {
        *error = "no scratch folder";
        return false;
    }
    // Xvfb picks a free display number itself and writes it to this pipe, so sessions running side
    // by side do not compete for a fixed one.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    const int log = OpenLog(fScratch + "/xvfb.log");
    std::vector<std::string> arguments = {"Xvfb",      "-displayfd", std::to_string(pipeFds[1]),
                                          "-screen",   "0",          "1280x1024x24",
                                          "-nolisten", "tcp",        "-ac",
                                          "-noreset"};
    std::vector<char*> argv = Pointers(arguments);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        DieWithParent(parent);
        IntoLog(log);
        // Lets the write end survive exec in the child alone; its number is the one already given
        // as the -displayfd argument.
        fcntl(pipeFds[1], F_SETFD, 0);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its write end, or a server that dies early would never show as end of
    // file and the loop below would run to its deadline.
    close(pipeFds[1]);
    if (log >= 0)
        close(log);
    if (pid < 0) {
        close(pipeFds[0]);
        *error = std::strerror(errno);
        return false;
    }
    fDisplayPid = pid;

    std::string number;
    const auto deadline = DeadlineIn(kDisplayStartSeconds);
    // The newline marks a complete number, which may arrive in pieces: "9" could be the start of
    // "99". Polling in steps of 200 ms lets the deadline be checked while nothing arrives.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0)
            continue;
        char chunk[32];
        const ssize_t got = read(pipeFds[0], chunk, sizeof(chunk));
        if (got <= 0)
            break;
        number.append(chunk, size_t(got));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb named no display: " + ReadFile(fScratch + "/xvfb.log");
        return false;
    }
    fDisplayName = ":" + number.substr(0, number.find('\n'));
    XSetErrorHandler(IgnoreXErrors);
    while (fDisplay == nullptr && Clock::now() < deadline) {
        fDisplay = XOpenDisplay(fDisplayName.c_str());
        if (fDisplay == nullptr)
            Pause(100);
    }
    if (fDisplay == nullptr) {
        *error = "cannot open display " + fDisplayName;
        return false;
    }
    return true;
}

// Only root can change to another user; for others this returns false and the browser keeps the
// caller's identity.
bool EndToEndSession::RunUnprivileged() {
    if (geteuid() != 0)
        return false;
    fUnprivileged = true;
    return true;
}

bool EndToEndSession::StartBrowser(const std::vector<std::string>& folders, std::string* error) {
    if (fDisplay == nullptr) {
        *error = "no display";
        return false;
    }
    if (fBrowserPid > 0) {
        *error = "the browser is running already";
        return false;
    }
    // Done at each start, so files the test has added since the last one are handed over as well.
    if (fUnprivileged)
        ChownTree(fScratch, kNobody);
    std::vector<std::string> arguments = {CORVANE_EXECUTABLE};
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    // Built from nothing, so the settings of whoever runs the tests do not reach the browser.
    // FakeBin comes first in PATH, so a program placed there is found before the system's.
    std::vector<std::string> environment = {
        "HOME=" + fHome,
        "XDG_CONFIG_HOME=" + ConfigHome(),
        "XDG_DATA_HOME=" + DataHome(),
        "XDG_CACHE_HOME=" + fHome + "/.cache",
        "XDG_RUNTIME_DIR=" + fScratch + "/run",
        "DISPLAY=" + fDisplayName,
        "CORVANE_DISPLAY=sdl",
        "LANG=C.UTF-8",
        "LC_ALL=C.UTF-8",
        "PATH=" + FakeBin() + ":/usr/local/bin:/usr/bin:/bin",
    };
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const int log = OpenLog(fScratch + "/corvane.log");
    const bool unprivileged = fUnprivileged;
    const std::string home = fHome;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so that whatever it starts ends with it.
        setpgid(0, 0);
        IntoLog(log);
        // Groups go first and the user last: once the user id has changed, the process may no
        // longer change its groups.
        if (unprivileged &&
            (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
             setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(126);
        // After the change of user, which clears it.
        DieWithParent(parent);
        if (chdir(home.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (log >= 0)
        close(log);
    if (pid < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // Set here as well as in the child, so the group exists whichever of the two runs first and a
    // stop right after this can already signal it.
    setpgid(pid, pid);
    fBrowserPid = pid;
    return true;
}

// Checks at least once, even for 0 seconds. Returns false when time runs out, leaving the browser
// running, and at once when there is none.
bool EndToEndSession::WaitForBrowserExit(double seconds, int* status) {
    const auto deadline = DeadlineIn(seconds);
    while (fBrowserPid > 0) {
        const pid_t done = waitpid(fBrowserPid, status, WNOHANG);
        if (done == fBrowserPid) {
            // Whatever the browser started may outlive it, so the rest of its group is ended too.
            kill(-fBrowserPid, SIGKILL);
            fBrowserPid = -1;
            return true;
        }
        if (Clock::now() >= deadline)
            return false;
        Pause(50);
    }
    return false;
}

void EndToEndSession::StopBrowser() {
    StopProcess(&fBrowserPid, true);
}

bool EndToEndSession::StopProcess(int* pid, bool group) {
    if (*pid <= 0)
        return false;
    // A negative pid addresses the whole group, while waitpid below still takes the plain one,
    // since only the child itself is reaped here.
    const pid_t target = group ? -*pid : *pid;
    kill(target, SIGTERM);
    const auto deadline = DeadlineIn(kStopSeconds);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(*pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        Pause(20);
    // Still running after kStopSeconds: it is killed outright, and the wait can then block because
    // SIGKILL cannot be ignored.
    if (done == 0) {
        kill(target, SIGKILL);
        waitpid(*pid, &status, 0);
    }
    if (group)
        kill(target, SIGKILL);
    *pid = -1;
    return true;
}

std::string EndToEndSession::BrowserLog() const {
    return ReadFile(fScratch + "/corvane.log");
}

std::vector<WindowId> EndToEndSession::ShownWindows() const {
    std::vector<WindowId> shown;
    if (fDisplay == nullptr)
        return shown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(fDisplay, DefaultRootWindow(fDisplay), &root, &parent, &children, &count) == 0)
        return shown;
    for (unsigned int i = 0; i < count; i++) {
        XWindowAttributes attributes;
        // A window may vanish between the query and this call; it then yields 0 and is left out.
        if (XGetWindowAttributes(fDisplay, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable)
            shown.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

std::string EndToEndSession::Title(WindowId window) const {
    return x11_test::XWindowWatch::TitleOf(fDisplay, window);
}

Box EndToEndSession::Frame(WindowId window) const {
    XWindowAttributes attributes;
    if (fDisplay == nullptr || XGetWindowAttributes(fDisplay, window, &attributes) == 0)
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent window, so the corner is translated
    // to the root's coordinates.
    XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
    // Edges are inclusive: a window at x 100 that is 800 wide ends at 899.
    return {x, y, x + attributes.width - 1, y + attributes.height - 1};
}

Box EndToEndSession::Screen() const {
    if (fDisplay == nullptr)
        return {};
    const int screen = DefaultScreen(fDisplay);
    return {0, 0, DisplayWidth(fDisplay, screen) - 1, DisplayHeight(fDisplay, screen) - 1};
}

EndToEndCapture EndToEndSession::Capture(Box onScreen) const {
    const Box screen = Screen();
    // Clipped to the screen, because XGetImage fails for an area reaching outside it. A box from
    // -10 to 50 becomes 0 to 50, so the capture can be smaller than asked for and its origin then
    // differs.
    const Box box{std::max(onScreen.left, screen.left), std::max(onScreen.top, screen.top),
                  std::min(onScreen.right, screen.right), std::min(onScreen.bottom, screen.bottom)};
    if (fDisplay == nullptr || !box.IsValid())
        return {};
    XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), box.left, box.top,
                              unsigned(box.Width()), unsigned(box.Height()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(box.Width()) * size_t(box.Height()));
    // Pixels already laid out as 0xRRGGBB in 32 bits are read straight from memory; other formats
    // go through the slower XGetPixel.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                        image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < box.Height(); y++) {
        const auto* line =
            reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < box.Width(); x++) {
            const unsigned long pixel = direct ? line[x] : XGetPixel(image, x, y);
            pixels.push_back(uint32_t(pixel) & 0xffffffu);
        }
    }
    XDestroyImage(image);
    return EndToEndCapture(box.Width(), box.Height(), std::move(pixels));
}

bool EndToEndSession::Xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Pointers(command);
    std::vector<std::string> environment = {"DISPLAY=" + fDisplayName};
    // Every variable but DISPLAY is copied, so xdotool sees just this session's display and cannot
    // act on the desktop of whoever runs the tests.
    for (char** variable = environ; *variable != nullptr; variable++) {
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
            environment.emplace_back(*variable);
    }
    std::vector<char*> envp = Pointers(environment);
    const int log = OpenLog(fScratch + "/xdotool.log");
    const pid_t pid = fork();
    if (pid == 0) {
        IntoLog(log);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (log >= 0)
        close(log);
    if (pid < 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // True only for a normal exit with status 0; a tool that could not be started exits with 127
    // and so counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace end_to_end
