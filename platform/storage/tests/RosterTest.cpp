/*
 * Launches through be_roster and checks the command lines that result, along with application
 * lookups, running-application queries, recent lists and notices of ended programs. The fixture
 * installs a spawn hook that stores each argv in fSpawned and answers B_OK, so a test launches
 * something and then calls Spawned(), which hands over the record and empties it. Tests that need
 * a real child take that hook out first and then wait, up to a deadline, for the process or its
 * notice. Program files also pass a confirm hook, which AnswerPrograms() installs and whose
 * questions Asked() returns. Both hooks outlive a single test unless cleared, so SetUp and
 * TearDown bracket them, and SetUp also wipes the stored state that could leak from one test into
 * the next.
 */
#include <Application.h>
#include <Entry.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Roster.h>

#include "DesktopEntry.h"
#include "Launcher.h"
#include "MimeDatabase.h"
#include "StorageScratchFixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Argv = std::vector<std::string>;

// Records what the roster would start instead of starting it.
class RosterTest : public StorageScratch {
protected:
    // Removes the MIME database, both recent lists and the installed desktop entries, so that a
    // preferred application or a recent folder left by one test cannot change the result of the
    // next. XDG_CONFIG_HOME and XDG_DATA_HOME have to be set by the time they are read here,
    // because std::string cannot be built from the null that getenv returns for an unset name.
    void SetUp() override {
        StorageScratch::SetUp();
        std::filesystem::remove_all(BPrivate::MimeDatabase::RootPath());
        const std::string settings = std::string(std::getenv("XDG_CONFIG_HOME")) + "/corvane";
        std::filesystem::remove(settings + "/recent_folders");
        std::filesystem::remove(settings + "/recent_documents");
        std::filesystem::remove_all(Applications());
        // The hook answers B_OK, so the roster goes on as if the program had started. It is given
        // just the argv and has no team to report, which is why tests that look at a team remove
        // it.
        BPrivate::Launcher::SetSpawnHookForTesting([this](const Argv& argv) {
            std::lock_guard<std::mutex> lock(fLock);
            fSpawned.push_back(argv);
            return B_OK;
        });
    }

    // Both hooks capture this. They are cleared before the fixture goes away, since a later launch
    // would otherwise write into a destroyed object.
    void TearDown() override {
        BPrivate::Launcher::SetSpawnHookForTesting(nullptr);
        be_roster->SetConfirmHook(nullptr);
        StorageScratch::TearDown();
    }

    // Static so that lambdas without a capture, such as install and write further down, can call
    // it. SetUp deletes this folder, so a test that puts entries there has to create it first.
    static std::string Applications() {
        return std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    }

    // Program files are let run (or not) as if the user answered so; the
    // programs asked about are kept.
    void AnswerPrograms(bool run) {
        // The answer is captured by value because the parameter is gone when the hook runs. The
        // program is recorded before the answer is given, so a refusal leaves a trace in fAsked
        // just as a consent does.
        be_roster->SetConfirmHook([this, run](const entry_ref& program) {
            std::lock_guard<std::mutex> lock(fLock);
            fAsked.push_back(program);
            return run;
        });
    }

    std::vector<entry_ref> Asked() {
        std::lock_guard<std::mutex> lock(fLock);
        // The exchange leaves an empty list behind, so a call reports the questions put since the
        // previous call.
        return std::exchange(fAsked, {});
    }

    std::vector<Argv> Spawned() {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Argv> spawned = std::move(fSpawned);
        // A moved-from vector is valid but its content is unspecified. Clearing it guarantees that
        // the next launch starts from an empty record.
        fSpawned.clear();
        return spawned;
    }

    entry_ref RefOf(const std::string& path) {
        entry_ref ref;
        // An EXPECT is used because ASSERT macros return without a value, which a function
        // returning entry_ref does not allow. The path need not exist: the missing-file case below
        // depends on getting a ref for a name that is absent from an existing folder.
        EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
        return ref;
    }

    BMessage RefsMessage(const std::vector<std::string>& paths) {
        BMessage message(B_REFS_RECEIVED);
        for (const std::string& path : paths) {
            // The refs share one field name and keep the order of paths, and the expected command
            // lines list the files in that same order.
            entry_ref ref = RefOf(path);
            message.AddRef("refs", &ref);
        }
        return message;
    }

    // The execute bits serve two purposes: they make a script a program, and they mark a desktop
    // entry outside the application folders as one the user made runnable. Loops call this again
    // with the same name and count on the new content replacing the old.
    std::string MakeExecutable(const std::string& name, const std::string& content) {
        const std::string path = MakeFile(name, content);
        chmod(path.c_str(), 0755);
        return path;
    }

    std::mutex fLock;
    std::vector<Argv> fSpawned;    // guarded by fLock
    std::vector<entry_ref> fAsked; // guarded by fLock
};

} // namespace

TEST_F(RosterTest, WellKnownSignaturesBecomeDesktopCommands) {
    const std::string a = MakeFile("a.txt");
    const std::string b = MakeFile("b b.txt");
    BMessage refs = RefsMessage({a, b});
    BMessage url('NPOP');
    url.AddString("be:url", "https://example.org/page?q=1");

    // The first item is the program's own name and does not reach the command. The last mail item
    // is one argument holding both option and quoted value: -subject "CorVane" is taken apart into
    // --subject and CorVane, and is placed before the address.
    const char* mailArgs[] = {"BeMail", "mailto:someone@example.org", "-subject \"CorVane\""};
    const char* browserArgs[] = {"NetPositive", "https://example.org"};

    struct Row {
        const char* name;
        std::function<status_t()> launch;
        std::vector<Argv> expected;
    };
    // The lambdas capture refs, url and the argument arrays by reference, so these have to be
    // declared before the table and live as long as it. A row expects a list of command lines
    // because xdg-open is run once per file: two refs give two runs.
    const std::vector<Row> rows = {
        {"tracker opens each file",
         [&] { return be_roster->Launch(B_TRACKER_APP_SIGNATURE, &refs); },
         {{"xdg-open", a}, {"xdg-open", b}}},
        {"signatures ignore case",
         [&] { return be_roster->Launch("APPLICATION/X-VND.BE-TRAK", &refs); },
         {{"xdg-open", a}, {"xdg-open", b}}},
        {"text editor",
         [&] { return be_roster->Launch(B_TEXT_EDITOR_APP_SIGNATURE, &refs); },
         {{"xdg-open", a}, {"xdg-open", b}}},
        {"mail with address and subject",
         [&] { return be_roster->Launch(B_MAIL_APP_SIGNATURE, 3, mailArgs); },
         {{"xdg-email", "--subject", "CorVane", "mailto:someone@example.org"}}},
        {"browser with argument",
         [&] { return be_roster->Launch(B_WEB_BROWSER_APP_SIGNATURE, 2, browserArgs); },
         {{"xdg-open", "https://example.org"}}},
        {"browser with open-URL message",
         [&] { return be_roster->Launch(B_WEB_BROWSER_APP_SIGNATURE, &url); },
         {{"xdg-open", "https://example.org/page?q=1"}}},
        {"file type without preferred app",
         [&] { return be_roster->Launch("text/plain", &refs); },
         {{"xdg-open", a}, {"xdg-open", b}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.launch(), B_OK);
        // Reading the record also empties it, so a row is compared with its own launches and not
        // with those of the rows before it.
        EXPECT_EQ(Spawned(), row.expected);
    }
}

TEST_F(RosterTest, RefusesWhatCouldBeReadAsAnOption) {
    // The last argument is the one that causes the refusal, so it names the trace. "-x:y" has a
    // colon but starts with a dash, so looking for a colon alone would not be enough to tell a URL
    // from an option. In the second mail row the address is fine, and it is the subject value
    // "-rf" that would reach xdg-email looking like an option.
    const struct {
        const char* signature;
        std::vector<const char*> args;
    } rows[] = {
        {B_WEB_BROWSER_APP_SIGNATURE, {"NetPositive", "--new-window"}},
        {B_WEB_BROWSER_APP_SIGNATURE, {"NetPositive", "example.org"}}, // no scheme
        {B_WEB_BROWSER_APP_SIGNATURE, {"NetPositive", "-x:y"}},
        {B_MAIL_APP_SIGNATURE, {"BeMail", "--utf8"}},
        {B_MAIL_APP_SIGNATURE, {"BeMail", "mailto:a@b.c", "-subject -rf"}},
        {B_TRACKER_APP_SIGNATURE, {"Tracker", "relative/path"}},
        {B_TRACKER_APP_SIGNATURE, {"Tracker", "-h"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.back());
        EXPECT_EQ(be_roster->Launch(row.signature, int(row.args.size()), row.args.data()),
                  B_BAD_VALUE);
    }
    BMessage url('NPOP');
    url.AddString("be:url", "--help");
    EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_APP_SIGNATURE, &url), B_BAD_VALUE);
    // The cast selects the BMessage overload, as a bare nullptr would not say which Launch is
    // meant.
    EXPECT_EQ(be_roster->Launch("not a signature", (BMessage*)nullptr), B_BAD_VALUE);
    // A well-formed signature that nothing answers to gives a different error from a malformed
    // one. The next line differs from the earlier "text/plain" launch in having no files: without
    // refs there is nothing to hand to xdg-open, so the lack of a preferred application becomes an
    // error.
    EXPECT_EQ(be_roster->Launch("application/x-vnd.Nobody-Here"), B_LAUNCH_FAILED_APP_NOT_FOUND);
    EXPECT_EQ(be_roster->Launch("text/plain"), B_LAUNCH_FAILED_NO_PREFERRED_APP);
    // One check at the end covers the whole test, because nothing has emptied the record since it
    // began.
    EXPECT_TRUE(Spawned().empty());
}

TEST_F(RosterTest, DesktopEntryRefRunsItsExecLine) {
    const std::string a = MakeFile("one.png");
    const std::string b = MakeFile("two words.png");
    // The code decides how files are spread over runs: %U and %F put both files in one command, %f
    // gives one command per file, and no code drops the files. The quoted row reads --title "say
    // \"hi\" \$HOME" in the entry and must come out as the single argument say "hi" $HOME, with no
    // variable expanded. %c becomes the Name, the deprecated %d vanishes without leaving an empty
    // argument, and 100%% becomes 100%. A semicolon is an ordinary argument, as no shell reads the
    // line.
    const struct {
        const char* name;
        const char* exec;
        std::vector<Argv> expected;
    } rows[] = {
        {"list of urls", "viewer --new-window %U", {{"viewer", "--new-window", a, b}}},
        {"one run per file", "viewer %f", {{"viewer", a}, {"viewer", b}}},
        {"quoted arguments",
         "\"/opt/my viewer/bin/view\" --title \"say \\\"hi\\\" \\$HOME\" %F",
         {{"/opt/my viewer/bin/view", "--title", "say \"hi\" $HOME", a, b}}},
        {"no field code passes no files", "viewer --daemon", {{"viewer", "--daemon"}}},
        {"name, escapes and deprecated codes",
         "viewer %c %d 100%% %U",
         {{"viewer", "Viewer", "100%", a, b}}},
        {"a literal percent sign in quotes",
         "viewer \"100%% done\" %U",
         {{"viewer", "100% done", a, b}}},
        {"semicolons are not separators",
         "viewer ; rm -rf / %U",
         {{"viewer", ";", "rm", "-rf", "/", a, b}}},
    };
    BMessage refs = RefsMessage({a, b});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string entry = MakeExecutable(
            "viewer.desktop",
            std::string("[Desktop Entry]\nType=Application\nName=Viewer\nExec=") + row.exec + "\n");
        // The entry lies outside the application folders, so its execute bits are what permit the
        // launch.
        entry_ref ref = RefOf(entry);
        EXPECT_EQ(be_roster->Launch(&ref, &refs), B_OK);
        EXPECT_EQ(Spawned(), row.expected);
    }

    // Broken quoting, and a relative program path, are refused.
    for (const char* exec : {"\"viewer %U", "bin/viewer %U"}) {
        // The first line opens a quote that is not closed. The second has a slash but is not
        // absolute, while the bare name viewer in the rows above is accepted.
        SCOPED_TRACE(exec);
        const std::string broken =
            MakeExecutable("broken.desktop",
                           std::string("[Desktop Entry]\nType=Application\nExec=") + exec + "\n");
        entry_ref brokenRef = RefOf(broken);
        EXPECT_EQ(be_roster->Launch(&brokenRef, &refs), B_LAUNCH_FAILED_EXECUTABLE);
    }
    EXPECT_TRUE(Spawned().empty());
}

TEST_F(RosterTest, DesktopSignatureAndPreferredApplication) {
    const std::string applications = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    std::filesystem::create_directories(applications);
    const std::string desktop = applications + "/org.test.Painter.desktop";
    {
        // The inner scope closes the stream, so the entry is completely on disk before the roster
        // reads it. The part of the signature after "desktop-" is the file name without its
        // .desktop ending.
        std::ofstream out(desktop);
        out << "[Desktop Entry]\nType=Application\nName=Painter\nExec=painter "
               "%F\nMimeType=image/x-corvtest;\n";
    }
    const std::string picture = MakeFile("picture.corvtest");
    BMessage refs = RefsMessage({picture});
    EXPECT_EQ(be_roster->Launch("application/x-vnd.desktop-org.test.Painter", &refs), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{"painter", picture}}));

    entry_ref app;
    ASSERT_EQ(be_roster->FindApp("application/x-vnd.desktop-org.test.Painter", &app), B_OK);
    // The application found is the desktop entry itself, not the painter program named in its Exec
    // line.
    EXPECT_EQ(app, RefOf(desktop));

    // A type whose preferred application is that desktop entry.
    ASSERT_EQ(
        BMimeType("image/x-corvtest").SetPreferredApp("application/x-vnd.desktop-org.test.Painter"),
        B_OK);
    // Here the lookup takes one step more: from the type to its preferred signature, from there to
    // the desktop entry, and then to the Exec line. The command must be the same as with the
    // signature given directly.
    EXPECT_EQ(be_roster->Launch("image/x-corvtest", &refs), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{"painter", picture}}));

    // A document whose type prefers it opens with it.
    BNode node(picture.c_str());
    BNodeInfo info(&node);
    // The type is set on the file itself, so the launch below can go from the file to its type and
    // on to the type's preferred entry without a signature or a message.
    ASSERT_EQ(info.SetType("image/x-corvtest"), B_OK);
    entry_ref pictureRef = RefOf(picture);
    EXPECT_EQ(be_roster->Launch(&pictureRef), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{"painter", picture}}));
    ASSERT_EQ(be_roster->FindApp(&pictureRef, &app), B_OK);
    EXPECT_EQ(app, RefOf(desktop));

    // A desktop signature without a matching entry fails even though a file is given. It does not
    // fall back to xdg-open as a type without a preferred application does.
    EXPECT_EQ(be_roster->Launch("application/x-vnd.desktop-org.test.Missing", &refs),
              B_LAUNCH_FAILED_APP_NOT_FOUND);
}

TEST_F(RosterTest, RefsOfProgramsFoldersAndDocuments) {
    const std::string program = MakeExecutable("tool", "#!/bin/sh\nexit 0\n");
    const std::string document = MakeFile("notes.corvdoc");
    const std::string folder = MakeFolder("folder");
    entry_ref programRef = RefOf(program);
    entry_ref documentRef = RefOf(document);
    entry_ref folderRef = RefOf(folder);
    // Without a consenting hook the launches of the program below would be refused with
    // B_NOT_ALLOWED.
    AnswerPrograms(true);

    // "tool" is the customary argv[0] and is replaced: the command starts with the full path of
    // the ref. "two words" has to stay one argument.
    const char* args[] = {"tool", "--verbose", "two words"};
    EXPECT_EQ(be_roster->Launch(&programRef, 3, args), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{program, "--verbose", "two words"}}));

    BMessage refs = RefsMessage({document});
    EXPECT_EQ(be_roster->Launch(&programRef, &refs), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{program, document}}));

    EXPECT_EQ(be_roster->Launch(&documentRef), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{"xdg-open", document}}));
    EXPECT_EQ(be_roster->Launch(&folderRef), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{"xdg-open", folder}}));

    entry_ref app;
    // A program is its own application. The document has none, so FindApp reports an error for it
    // although Launch has just opened it: xdg-open is a fallback for launching and does not count
    // as a found application.
    ASSERT_EQ(be_roster->FindApp(&programRef, &app), B_OK);
    EXPECT_EQ(app, programRef);
    EXPECT_EQ(be_roster->FindApp(&documentRef, &app), B_LAUNCH_FAILED_NO_PREFERRED_APP);

    // Building the ref succeeds because the parent folder exists, so it is Launch that has to
    // notice the missing file.
    entry_ref missing = RefOf(At("missing"));
    EXPECT_EQ(be_roster->Launch(&missing), B_ENTRY_NOT_FOUND);
    EXPECT_TRUE(Spawned().empty());
}

namespace {

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    // Keeps the name as a pointer, so the string has to outlive the object; a literal does.
    ScopedEnv(const char* name, const std::string& value) : fName(name) {
        const char* old = std::getenv(name);
        // Tells a variable that was unset from one that was set to an empty string. The destructor
        // needs this to choose between unsetenv and setenv.
        fHad = old != nullptr;
        if (fHad)
            fOld = old;
        // The old value has to be copied before this call, because setenv may invalidate the
        // pointer getenv returned.
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (fHad)
            setenv(fName, fOld.c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    const char* fName;
    bool fHad = false;
    std::string fOld;
};

// Runs in a folder for a scope: programs started meanwhile inherit it.
class ScopedFolder {
public:
    // The old folder is read in the initializer, before the body changes it. The current folder
    // belongs to the whole process, so other threads see the change as well.
    explicit ScopedFolder(const std::string& folder) : fOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedFolder() { std::filesystem::current_path(fOld); }

private:
    std::filesystem::path fOld;
};

// Waits (bounded) until a program the roster really started has ended.
void wait_for_end(team_id team) {
    const std::string proc = "/proc/" + std::to_string(team);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat st;
    // A team of -1 means the launch was refused, and the loop ends at once. The /proc entry of a
    // finished process stays until its parent reaps it, so its disappearance shows both the end
    // and the reaping. When the deadline passes the function simply returns, leaving the verdict
    // to the caller's checks.
    while (team > 0 && stat(proc.c_str(), &st) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

// A desktop entry runs when the desktop's own launchers would start it: one
// installed in an application folder, or one the user made runnable. One
// that merely came along (a download, an attachment, another user's file)
// is refused, whatever link or ".." leads to it.
TEST_F(RosterTest, DesktopEntriesRunOnlyWhenInstalledOrTrusted) {
    const std::string kEntry = "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool %f\n";
    const std::string document = MakeFile("doc.txt");
    BMessage refs = RefsMessage({document});
    const std::string share = MakeFolder("share");
    // Replaces the system's data folders with the scratch one, so entries installed on the machine
    // play no part. The old value returns when the test ends.
    const ScopedEnv dataDirs("XDG_DATA_DIRS", share);
    // The temporary stream is destroyed at the end of its statement, so the content is written
    // before the mode changes. The entries below use mode 0644: with no execute bit, their place
    // is the one thing that can permit them.
    auto write = [](const std::string& path, const std::string& content, mode_t mode) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << content;
        chmod(path.c_str(), mode);
        return path;
    };
    const std::string outside = MakeFile("outside/tool.desktop", kEntry);
    const std::string installed = write(Applications() + "/sub/tool.desktop", kEntry, 0644);
    const std::string shared = write(share + "/applications/tool.desktop", kEntry, 0644);
    // The text of this path begins with the application folder, but ".." leads to the folder above
    // it. A plain prefix comparison would accept it.
    const std::string escaped = write(Applications() + "/../escape.desktop", kEntry, 0644);
    const std::string linkInApps = Applications() + "/link.desktop";
    // Where the real file lies is what counts, not where the link lies. This link and the folder
    // link after it sit inside the application folder and lead out, so they are refused, while
    // installed.desktop sits outside, leads in and is accepted. The write calls above have already
    // created the folder these links need.
    std::filesystem::create_symlink(outside, linkInApps);
    std::filesystem::create_directory_symlink(At("outside"), Applications() + "/outside");
    const std::string linkToInstalled = At("installed.desktop");
    std::filesystem::create_symlink(installed, linkToInstalled);

    const struct {
        const char* name;
        std::string path;
        status_t status;
    } rows[] = {
        {"outside the application folders", outside, B_NOT_ALLOWED},
        {"a link in an application folder", linkInApps, B_NOT_ALLOWED},
        {"a folder link in an application folder", Applications() + "/outside/tool.desktop",
         B_NOT_ALLOWED},
        {"beside an application folder", escaped, B_NOT_ALLOWED},
        {"a link entry outside",
         MakeFile("site.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n"),
         B_NOT_ALLOWED},
        {"installed in the data home", installed, B_OK},
        {"installed in a data folder", shared, B_OK},
        {"a link to an installed entry", linkToInstalled, B_OK},
        {"made runnable by the user", MakeExecutable("own.desktop", kEntry), B_OK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        entry_ref ref = RefOf(row.path);
        // A refused row has to leave the record empty: an error status alone would not show that
        // nothing was started.
        const std::vector<Argv> ran =
            row.status == B_OK ? std::vector<Argv>{{"tool", document}} : std::vector<Argv>{};
        EXPECT_EQ(be_roster->Launch(&ref, &refs), row.status);
        EXPECT_EQ(Spawned(), ran);
    }

    // Runnable, but another user's.
    if (geteuid() == 0) {
        const std::string foreign = MakeExecutable("foreign.desktop", kEntry);
        // Giving a file to another user needs root, so the check is skipped for ordinary users.
        // The mode stays runnable, which leaves the owner as the reason for the refusal.
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        entry_ref ref = RefOf(foreign);
        EXPECT_EQ(be_roster->Launch(&ref, &refs), B_NOT_ALLOWED);
        EXPECT_TRUE(Spawned().empty());
    }
    EXPECT_TRUE(Asked().empty());
}

// A file is a launcher by its name, never by its type attribute: a photo
// typed as a desktop entry opens as the photo it is named.
TEST_F(RosterTest, TypeAttributeNeverMakesALauncher) {
    const std::string marker = At("marker");
    const std::string photo =
        MakeFile("photo.jpg", "[Desktop Entry]\nType=Application\nExec=touch " + marker + "\n");
    BNode node(photo.c_str());
    BNodeInfo info(&node);
    // Name and attribute now disagree, and the content would parse as an entry. The launch below
    // has to follow the name and hand the photo to xdg-open instead of running the Exec line.
    ASSERT_EQ(info.SetType("application/x-desktop"), B_OK);
    entry_ref ref = RefOf(photo);
    EXPECT_EQ(be_roster->Launch(&ref), B_OK);
    EXPECT_EQ(Spawned(), (std::vector<Argv>{{"xdg-open", photo}}));
    entry_ref app;
    // FindApp has to agree with Launch: the photo must not come back as its own application the
    // way a program does.
    EXPECT_NE(be_roster->FindApp(&ref, &app), B_OK);
    EXPECT_FALSE(Exists(marker));
}

// Field codes are not allowed in quoted arguments: a file's name would land
// unquoted in text meant for a shell. Such a line, and one with a code the
// format does not know or a program named with '=', is refused.
TEST_F(RosterTest, ExecLinesWithFieldCodesInQuotesAreRefused) {
    const std::string document = MakeFile("doc.txt");
    BMessage refs = RefsMessage({document});
    // The second and third lines join a code to a quoted piece within one argument, before or
    // after the quotes, and are refused like a code inside them. %c is refused in quotes too,
    // although it stands for the entry's name and not for a file. Since the entry is made
    // runnable, the expected error is about the Exec line and not B_NOT_ALLOWED.
    for (const char* exec : {
             "sh -c \"cat %f\"",
             "sh -c \"cat \"%f",
             "sh -c %f\" && true\"",
             "viewer \"%U\"",
             "viewer --title=\"%c\" %f",
             "viewer %x %f",
             "LANG=C viewer %f",
         }) {
        SCOPED_TRACE(exec);
        const std::string entry = MakeExecutable(
            "bad.desktop", std::string("[Desktop Entry]\nType=Application\nExec=") + exec + "\n");
        entry_ref ref = RefOf(entry);
        EXPECT_EQ(be_roster->Launch(&ref, &refs), B_LAUNCH_FAILED_EXECUTABLE);
        EXPECT_TRUE(Spawned().empty());
    }

    // Really started, a file named like a command substitution makes nothing.
    BPrivate::Launcher::SetSpawnHookForTesting(nullptr);
    // Pasted into the text given to sh -c, this name would make the shell run touch x. The file
    // would appear in the child's current folder, so the launch is made from the scratch root,
    // where the last check looks for it.
    const std::string named = MakeFile("$(touch x)");
    const std::string entry =
        MakeExecutable("cat.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c \"cat %f\"\n");
    entry_ref ref = RefOf(entry);
    BMessage namedRefs = RefsMessage({named});
    team_id team = -1;
    {
        const ScopedFolder inScratch(fRoot);
        EXPECT_EQ(be_roster->Launch(&ref, &namedRefs, &team), B_LAUNCH_FAILED_EXECUTABLE);
        // The refusal leaves team at -1 and this returns at once. Had a child started after all,
        // its end must be awaited before checking that x is absent.
        wait_for_end(team);
    }
    EXPECT_FALSE(Exists(At("x")));
}

// A program or script handed over as a file runs only when the user says
// so; with nobody to ask it never runs.
TEST_F(RosterTest, ProgramFilesRunOnlyWhenTheUserSaysYes) {
    const std::string marker = At("marker");
    const std::string program = MakeExecutable("tool.sh", "#!/bin/sh\ntouch " + marker + "\n");
    entry_ref ref = RefOf(program);
    const char* args[] = {"tool.sh"};
    const struct {
        const char* name;
        int answer; // -1: no hook
        status_t status;
    } rows[] = {
        {"no one to ask", -1, B_NOT_ALLOWED},
        {"the user says no", 0, B_CANCELED},
        {"the user says yes", 1, B_OK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.answer < 0)
            be_roster->SetConfirmHook(nullptr);
        else
            AnswerPrograms(row.answer == 1);
        const std::vector<Argv> ran =
            row.status == B_OK ? std::vector<Argv>{{program}} : std::vector<Argv>{};
        EXPECT_EQ(be_roster->Launch(&ref), row.status);
        EXPECT_EQ(Spawned(), ran);
        // Launching with arguments is a separate overload and has to ask as well, so a row with a
        // hook expects two questions. Both forms give the same command, because args holds just
        // the program's own name.
        EXPECT_EQ(be_roster->Launch(&ref, 1, args), row.status);
        EXPECT_EQ(Spawned(), ran);
        const std::vector<entry_ref> asked = Asked();
        EXPECT_EQ(asked.size(), row.answer < 0 ? 0u : 2u);
        // The question must name the very file being launched, so that the answer applies to what
        // would run.
        for (const entry_ref& program : asked)
            EXPECT_EQ(program, ref);
    }

    // Really started with nobody to ask: nothing runs.
    BPrivate::Launcher::SetSpawnHookForTesting(nullptr);
    be_roster->SetConfirmHook(nullptr);
    team_id team = -1;
    // With the spawn hook gone the script would really create the marker, so its absence
    // afterwards shows that nothing ran.
    EXPECT_EQ(be_roster->Launch(&ref, 1, args, &team), B_NOT_ALLOWED);
    wait_for_end(team);
    EXPECT_FALSE(Exists(marker));
}

// A file's own preferred application counts only when that application
// declares the file's type; else the type's choice opens it.
TEST_F(RosterTest, FilePreferenceCountsOnlyForAnApplicationOfItsType) {
    std::filesystem::create_directories(Applications());
    // Writes an entry whose file name is the id and returns the matching signature. With no types
    // given, the MimeType key is left out altogether instead of being written empty.
    auto install = [](const std::string& id, const std::string& program, const std::string& types) {
        std::ofstream(Applications() + "/" + id + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << program << " %f\n"
            << (types.empty() ? "" : "MimeType=" + types + "\n");
        return DESKTOP_SIGNATURE_PREFIX + id;
    };
    const std::string shell = install("org.test.Shell", "shell", "");
    const std::string painter = install("org.test.Painter", "painter", "image/x-corvtest;");
    const std::string images = install("org.test.Images", "images", "text/plain;image/*;");
    const std::string picture = MakeFile("picture.corvtest");
    BNode node(picture.c_str());
    BNodeInfo info(&node);
    ASSERT_EQ(info.SetType("image/x-corvtest"), B_OK);
    entry_ref ref = RefOf(picture);

    // In the second row the file asks for shell, which declares nothing, so the type's painter
    // opens it. In the last row the file asks for images and the type for painter; images covers
    // the type, so the file's own choice wins. When neither choice counts, xdg-open takes over.
    const struct {
        const char* name;
        std::string own;      // the file's preferred application
        std::string ofType;   // the type's, empty for none
        std::string expected; // what opens the file
    } rows[] = {
        {"declares no type", shell, "", "xdg-open"},
        {"declares no type, the type prefers another", shell, painter, "painter"},
        {"a well-known application declaring nothing", B_MAIL_APP_SIGNATURE, "", "xdg-open"},
        {"declares the type", painter, "", "painter"},
        {"declares the supertype", images, painter, "images"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(info.SetPreferredApp(row.own.c_str()), B_OK);
        // A null pointer removes the type's preference. Without this, painter from the second row
        // would still be set in the third and would open the file instead of xdg-open.
        ASSERT_EQ(BMimeType("image/x-corvtest")
                      .SetPreferredApp(row.ofType.empty() ? nullptr : row.ofType.c_str()),
                  B_OK);
        EXPECT_EQ(be_roster->Launch(&ref), B_OK);
        EXPECT_EQ(Spawned(), (std::vector<Argv>{{row.expected, picture}}));
        entry_ref app;
        const status_t found = be_roster->FindApp(&ref, &app);
        // No application was found in these rows, so FindApp has to fail even though Launch
        // succeeds through the fallback.
        if (row.expected == "xdg-open") {
            EXPECT_NE(found, B_OK);
        } else {
            ASSERT_EQ(found, B_OK);
            EXPECT_EQ(app, RefOf(Applications() + "/org.test." +
                                 (row.expected == "painter" ? "Painter" : "Images") + ".desktop"));
        }
    }
}

// One real start: the child gets /dev/null as stdin and is reaped by itself.
TEST_F(RosterTest, RealSpawnIsDetachedAndReaped) {
    BPrivate::Launcher::SetSpawnHookForTesting(nullptr);
    AnswerPrograms(true);
    const std::string out = At("stdin.txt");
    // The script writes the target of its standard input to a temporary name and then renames it,
    // so the output file appears with its content complete and the test cannot read half a line.
    // $1 is the second item of args.
    const std::string program = MakeExecutable(
        "probe", "#!/bin/sh\nreadlink /proc/self/fd/0 > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n");
    entry_ref ref = RefOf(program);
    const char* args[] = {"probe", out.c_str()};
    team_id team = -1;
    ASSERT_EQ(be_roster->Launch(&ref, 2, args, &team), B_OK);
    ASSERT_GT(team, 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string proc = "/proc/" + std::to_string(team);
    // Waits for two things, since either may come first: the output has to exist and the process
    // has to be gone. An exited child that nobody reaped would keep its /proc entry, and the loop
    // would run into the deadline.
    while ((Exists(proc) || !Exists(out)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Exists(proc)) << "the child was not reaped";
    ASSERT_TRUE(Exists(out));
    EXPECT_EQ(ReadFile(out), "/dev/null\n");

    // A program that cannot be started is reported by Spawn itself, not just by a later exit
    // status. An empty argv names no program and is a bad value.
    EXPECT_EQ(BPrivate::Launcher::Spawn({At("no-such-program")}), B_LAUNCH_FAILED_APP_NOT_FOUND);
    EXPECT_EQ(BPrivate::Launcher::Spawn({}), B_BAD_VALUE);
}

// Collects the roster's notices of ended programs on a looper of its own.
class QuitCatcher : public BLooper {
public:
    QuitCatcher() : BLooper("quit catcher") {}

    // Runs on the looper's thread while the test waits on its own, so the map is changed under the
    // lock. A notice without a team or a status is stored as -1, and messages of other kinds go on
    // to BLooper.
    void MessageReceived(BMessage* message) override {
        if (message->what != B_SOME_APP_QUIT) {
            BLooper::MessageReceived(message);
            return;
        }
        std::lock_guard<std::mutex> lock(fLock);
        fEnded[message->GetInt32("be:team", -1)] = message->GetInt32("be:exit_status", -1);
        fChanged.notify_all();
    }

    // The exit status told for team; -1 when nothing came in time.
    int32 WaitFor(team_id team) {
        std::unique_lock<std::mutex> lock(fLock);
        // The condition looks at the map and not merely at the wake-up, so a notice that arrived
        // before the wait began is still seen and a spurious wake-up does no harm.
        fChanged.wait_for(lock, std::chrono::seconds(20), [&] { return fEnded.count(team) > 0; });
        return fEnded.count(team) > 0 ? fEnded[team] : -1;
    }

    // Looks without waiting: false means that no notice has arrived so far. The caller has to let
    // the program end first for the answer to mean much.
    bool Heard(team_id team) {
        std::lock_guard<std::mutex> lock(fLock);
        return fEnded.count(team) > 0;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::map<int32, int32> fEnded; // guarded by fLock
};

// The name serves as the script's file name, as its argv[0] and as the suffix of the test's name,
// so it has to be unique and made of characters GoogleTest accepts there. status is the number
// expected in the notice.
struct EndCase {
    const char* name;
    const char* script;
    int32 status;
};

class RosterEndTest : public RosterTest, public ::testing::WithParamInterface<EndCase> {};

// How a program the roster started ended reaches whoever watches: so a
// launch that fails after it started is not taken for a success.
TEST_P(RosterEndTest, WatchersHearHowAProgramEnded) {
    BPrivate::Launcher::SetSpawnHookForTesting(nullptr);
    AnswerPrograms(true);
    // Created with new because a BLooper deletes itself when it quits; it must not live on the
    // stack or be deleted here.
    auto* catcher = new QuitCatcher;
    catcher->Run();
    const BMessenger target(catcher);
    // Watching starts before the launch, since a script this short may end before a later call
    // could register.
    ASSERT_EQ(be_roster->StartWatching(target), B_OK);
    // Given twice, it is told once.
    ASSERT_EQ(be_roster->StartWatching(target), B_OK);

    const std::string program =
        MakeExecutable(GetParam().name, std::string("#!/bin/sh\n") + GetParam().script + "\n");
    entry_ref ref = RefOf(program);
    const char* args[] = {GetParam().name};
    team_id team = -1;
    ASSERT_EQ(be_roster->Launch(&ref, 1, args, &team), B_OK);
    ASSERT_GT(team, 0);
    // For the signal case the script kills its own shell with signal 9, and the expected status is
    // 128 + 9 = 137.
    EXPECT_EQ(catcher->WaitFor(team), GetParam().status);

    // Nothing is told after StopWatching.
    EXPECT_EQ(be_roster->StopWatching(target), B_OK);
    // The second stop fails, which shows that registering the same target twice left a single
    // entry.
    EXPECT_EQ(be_roster->StopWatching(target), B_BAD_VALUE);
    team_id later = -1;
    ASSERT_EQ(be_roster->Launch(&ref, 1, args, &later), B_OK);
    const std::string proc = "/proc/" + std::to_string(later);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The program has to be over before Heard() is asked, because while it runs there is no ending
    // to tell.
    while (Exists(proc) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(catcher->Heard(later));

    EXPECT_EQ(be_roster->StartWatching(BMessenger()), B_BAD_VALUE);
    // Quit() requires the looper to be locked by the caller. It also destroys the object, so
    // catcher must not be used after it.
    catcher->Lock();
    catcher->Quit();
}

INSTANTIATE_TEST_SUITE_P(Ends, RosterEndTest,
                         ::testing::Values(EndCase{"success", "exit 0", 0},
                                           EndCase{"failure", "exit 4", 4},
                                           EndCase{"signal", "kill -9 $$", 128 + 9}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             // Uses the case's name instead of an index, so a failing case can be
                             // recognized from the test's name.
                             return std::string(info.param.name);
                         });

TEST_F(RosterTest, RecentFoldersNewestFirstWithoutDuplicates) {
    // Ten more folders than the list keeps, so the limit of 50 can be reached at the end.
    std::vector<std::string> folders;
    for (int i = 0; i < 60; i++)
        folders.push_back(MakeFolder("f" + std::to_string(i)));
    // Reads refs until an index fails and returns their paths in the list's own order, so
    // comparing with a vector checks the order as well as the content. A null app asks for the
    // folders of every application.
    auto recent = [&](int32 max, const char* app) {
        BMessage list;
        be_roster->GetRecentFolders(&list, max, app);
        std::vector<std::string> paths;
        entry_ref ref;
        for (int32 i = 0; list.FindRef("refs", i, &ref) == B_OK; i++) {
            std::string path;
            EXPECT_EQ(BPrivate::path_for_ref(ref, &path), B_OK);
            paths.push_back(path);
        }
        return paths;
    };

    EXPECT_TRUE(recent(10, nullptr).empty());
    const char* kOurs = "application/x-vnd.QZPV-Corvane-beta";
    for (int i = 0; i < 3; i++) {
        entry_ref ref = RefOf(folders[i]);
        be_roster->AddToRecentFolders(&ref, kOurs);
    }
    entry_ref first = RefOf(folders[0]);
    // Folders 0, 1 and 2 were added in turn. Adding 0 again moves it to the front instead of
    // listing it twice, which gives 0, 2, 1.
    be_roster->AddToRecentFolders(&first, kOurs);
    EXPECT_EQ(recent(10, nullptr), (std::vector<std::string>{folders[0], folders[2], folders[1]}));
    EXPECT_EQ(recent(2, nullptr), (std::vector<std::string>{folders[0], folders[2]}));
    // A maximum of zero means no entries, not an unlimited list.
    EXPECT_TRUE(recent(0, nullptr).empty());

    entry_ref other = RefOf(folders[3]);
    be_roster->AddToRecentFolders(&other, "application/x-vnd.Other");
    // The signature differs in case from the one used to add the folder and still has to match.
    // Folder 3 belongs to the other application alone, so the count for kOurs stays at three.
    EXPECT_EQ(recent(10, "application/x-vnd.other"), (std::vector<std::string>{folders[3]}));
    EXPECT_EQ(recent(10, kOurs).size(), 3u);

    // A folder that is gone is left out.
    std::filesystem::remove(folders[2]);
    EXPECT_EQ(recent(10, kOurs), (std::vector<std::string>{folders[0], folders[1]}));

    // The list is bounded.
    for (const std::string& folder : folders) {
        entry_ref ref = RefOf(folder);
        be_roster->AddToRecentFolders(&ref);
    }
    const std::vector<std::string> all = recent(1000, nullptr);
    // Asking for 1000 leaves the list's own limit as the one that counts. Of the 60 folders just
    // added the newest 50 remain, from f59 at the front down to f10.
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all.front(), folders.back());
}

TEST_F(RosterTest, RecentDocumentsByType) {
    const std::string png = MakeFile("a.png");
    const std::string text = MakeFile("b.corvnote");
    BNode node(text.c_str());
    BNodeInfo info(&node);
    // Gives the made-up extension a definite type under text, for the query below to match.
    ASSERT_EQ(info.SetType("text/x-corvnote"), B_OK);
    entry_ref pngRef = RefOf(png);
    entry_ref textRef = RefOf(text);
    be_roster->AddToRecentDocuments(&pngRef);
    be_roster->AddToRecentDocuments(&textRef, "application/x-vnd.Test-Editor");
    BMessage list;
    // "text" is a bare supertype and has to match text/x-corvnote while leaving the PNG out,
    // although both documents are recent and within the maximum of ten.
    be_roster->GetRecentDocuments(&list, 10, "text");
    entry_ref found;
    ASSERT_EQ(list.FindRef("refs", 0, &found), B_OK);
    EXPECT_EQ(found, textRef);
    EXPECT_NE(list.FindRef("refs", 1, &found), B_OK);
    BMessage folders;
    // Documents and folders are kept apart: adding two documents must not bring anything into the
    // folder list.
    be_roster->GetRecentFolders(&folders, 10);
    EXPECT_TRUE(folders.IsEmpty());
}

namespace {

// Passes what happens on the application's thread to the test's thread through promises. The flag
// fDone is used in RefsReceived alone, on the application's own thread, and so needs no lock.
class RefsApp : public BApplication {
public:
    RefsApp() : BApplication("application/x-vnd.QZPV-Corvane-beta") {}
    void ReadyToRun() override { fStarted.set_value(this); }
    void RefsReceived(BMessage* message) override {
        entry_ref ref;
        // A promise can be fulfilled once, and a second set_value throws. The flag therefore keeps
        // the first ref and ignores later messages.
        if (message->FindRef("refs", &ref) == B_OK && !fDone) {
            fDone = true;
            fRefs.set_value(ref);
        }
    }
    std::promise<RefsApp*> fStarted;
    std::promise<entry_ref> fRefs;
    bool fDone = false;
};

} // namespace

TEST_F(RosterTest, OwnSignatureReachesTheRunningApplication) {
    const char* kOurs = "application/x-vnd.QZPV-Corvane-beta";
    EXPECT_FALSE(be_roster->IsRunning(kOurs));
    app_info appInfo;
    EXPECT_EQ(be_roster->GetAppInfo(kOurs, &appInfo), B_ERROR);

    // The application runs on a thread of its own and says when it is ready.
    std::promise<std::future<RefsApp*>> made;
    // The application is built and run on this thread's stack, so the test cannot reach it
    // directly. It hands out the future of fStarted before Run() and from then on is known through
    // the pointer that ReadyToRun delivers. That pointer is valid until Run() returns.
    std::thread runner([&] {
        RefsApp app;
        made.set_value(app.fStarted.get_future());
        app.Run();
    });
    auto startedFuture = made.get_future().get();
    ASSERT_EQ(startedFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    RefsApp* app = startedFuture.get();
    std::future<entry_ref> refs = app->fRefs.get_future();

    EXPECT_TRUE(be_roster->IsRunning(kOurs));
    EXPECT_TRUE(be_roster->IsRunning("APPLICATION/X-VND.QZPV-CORVANE-BETA"));
    EXPECT_FALSE(be_roster->IsRunning(B_TRACKER_APP_SIGNATURE));
    EXPECT_EQ(be_roster->TeamFor(kOurs), current_team());
    ASSERT_EQ(be_roster->GetAppInfo(kOurs, &appInfo), B_OK);
    EXPECT_STREQ(appInfo.signature, kOurs);
    entry_ref self;
    // The running application's own signature leads to a ref of its program, and IsRunning has to
    // accept that ref as well as the signature.
    ASSERT_EQ(be_roster->FindApp(kOurs, &self), B_OK);
    EXPECT_TRUE(be_roster->IsRunning(&self));

    const std::string folder = MakeFolder("shown");
    BMessage message = RefsMessage({folder});
    team_id team = -1;
    // The application already runs, so the refs go to it as a message instead of becoming a
    // command line. B_ALREADY_RUNNING is the expected answer here, and the team is this very
    // process.
    EXPECT_EQ(be_roster->Launch(kOurs, &message, &team), B_ALREADY_RUNNING);
    EXPECT_EQ(team, current_team());
    const bool delivered = refs.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(delivered);
    // get() would block for good if the message had not arrived, so it is reached after a
    // successful wait only.
    if (delivered) {
        EXPECT_EQ(refs.get(), RefOf(folder));
    }
    EXPECT_TRUE(Spawned().empty());

    BMessenger(be_app_messenger).SendMessage(B_QUIT_REQUESTED);
    // The join comes after the quit request, which makes Run() return. Once it is done the
    // application object has been destroyed, so the last check sees the signature as no longer
    // running, and app must not be used again.
    runner.join();
    EXPECT_FALSE(be_roster->IsRunning(kOurs));
}
