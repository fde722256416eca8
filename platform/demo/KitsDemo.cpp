// A terminal program over the platform kits, started by tools/run until the
// browser window exists: lists a folder (the home folder by default) with each
// entry's MIME type and size, then prints the changes it sees there until
// Ctrl-C.

#include <AppDefs.h>
#include <Application.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <StorageDefs.h>

#include <cstdio>
#include <string>

namespace {

const char* kSignature = "application/x-vnd.QZPV-Corvane-beta";

// Codes not listed get a general text, so the result is never null and can go straight to printf.
const char* opcode_name(int32 opcode) {
    switch (opcode) {
    case B_ENTRY_CREATED:
        return "created";
    case B_ENTRY_REMOVED:
        return "removed";
    case B_ENTRY_MOVED:
        return "moved";
    case B_STAT_CHANGED:
        return "stat changed";
    case B_ATTR_CHANGED:
        return "attribute changed";
    case B_WATCH_OVERFLOWED:
        return "changes lost, list again";
    default:
        return "other change";
    }
}

// ReadyToRun lists the folder and starts the watch, then the message loop prints each change as it
// arrives until the application quits.
class DemoApp : public BApplication {
public:
    DemoApp() : BApplication(kSignature) {}

    void ArgvReceived(int32 argc, char** argv) override {
        if (argc > 1)
            fFolder = argv[1];
    }

    void ReadyToRun() override {
        // The home folder is looked up only when no argument named another one.
        if (fFolder.empty()) {
            BPath home;
            if (find_directory(B_USER_DIRECTORY, &home) == B_OK)
                fFolder = home.Path();
        }
        BDirectory folder(fFolder.c_str());
        status_t status = folder.InitCheck();
        if (status != B_OK) {
            std::fprintf(stderr, "Cannot open the folder \"%s\": %s\n", fFolder.c_str(),
                         strerror_status(status));
            // Quitting is posted, not immediate, so the return is needed to skip the listing.
            PostMessage(B_QUIT_REQUESTED);
            return;
        }
        std::printf("%s\n", fFolder.c_str());
        entry_ref ref;
        int32 count = 0;
        // GetNextRef reports the end of the folder as an error, which ends the loop. It leaves out
        // the "." and ".." entries.
        while (folder.GetNextRef(&ref) == B_OK) {
            PrintEntry(ref);
            ++count;
        }
        std::printf("%d entries. Watching for changes; Ctrl-C quits.\n", count);
        node_ref node;
        if (folder.GetNodeRef(&node) == B_OK)
            watch_node(&node, B_WATCH_DIRECTORY, be_app_messenger);
        // Output to a pipe or file is buffered, so without this the listing could sit unseen while
        // the program waits.
        std::fflush(stdout);
    }

    void MessageReceived(BMessage* message) override {
        if (message->what != B_NODE_MONITOR) {
            BApplication::MessageReceived(message);
            return;
        }
        int32 opcode = 0;
        message->FindInt32("opcode", &opcode);
        // Stays null when the notification carries no name, and an empty text is printed instead.
        // The string belongs to the message, so it is used only here.
        const char* name = nullptr;
        message->FindString("name", &name);
        std::printf("  %s: %s\n", opcode_name(opcode), name != nullptr ? name : "");
        std::fflush(stdout);
    }

    bool QuitRequested() override {
        // Ends every watch that reports to this application before it goes.
        stop_watching(be_app_messenger);
        return true;
    }

private:
    static void PrintEntry(const entry_ref& ref) {
        BNode node(&ref);
        char type[B_MIME_TYPE_LENGTH] = "";
        BNodeInfo info(&node);
        if (info.GetType(type) != B_OK)
            type[0] = '\0';
        // Starting at 0 gives printf a defined value if the size cannot be read.
        off_t size = 0;
        BEntry entry(&ref);
        entry.GetSize(&size);
        std::printf("  %-40s %-36s %12lld\n", ref.name, type, static_cast<long long>(size));
    }

    std::string fFolder;
};

} // namespace

int main() {
    DemoApp app;
    // Returns once QuitRequested has agreed to a quit request.
    app.Run();
    return 0;
}
