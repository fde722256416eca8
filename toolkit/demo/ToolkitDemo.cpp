// A window of the interface toolkit: a session form packed at the top and,
// under it, a split pane with a column list under its header bar on one side
// and notes on the other. The form's host field carries a tool tip.
//
// corvane-toolkit-demo [--snapshot out.png]: with --snapshot the demo saves
// what its window shows as a PNG, rests the pointer on the host field, saves
// the tip that shows as out.png.tip.png and quits (a check that needs no
// person).

#include <App.h>
#include <AppWindow.h>
#include <CheckBoxEntry.h>
#include <DualPaneView.h>
#include <EditView.h>
#include <PackColumnList.h>
#include <PackInfo.h>
#include <SimplePacker.h>
#include <TextEntry.h>
#include <TipsManager.h>

#include <Column.h>
#include <ColumnListView.h>
#include <LabelItem.h>
#include <RecordItem.h>

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <TextView.h>
#include <View.h>
#include <private/interface/HeadlessDisplay.h>

#include "DemoSnapshot.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSignature = "application/x-vnd.corvane-toolkit-demo";

// The form: three text fields and a check box, built when first attached.
class SessionForm : public KEditView {
public:
    SessionForm() : KEditView(BRect(0, 0, 299, 99), "session", 70) {}

    void ReadyToPrepare() override {
        struct Field {
            const char* name;
            const char* label;
            const char* text;
        };
        for (const Field& field :
             {Field{"host", "Host:", "files.example.org"}, Field{"user", "User:", "anonymous"},
              Field{"folder", "Folder:", "/pub/corvane"}}) {
            auto* entry = new KTextEntry(BRect(0, 0, 299, 19), field.name, field.label, field.text,
                                         Divider(), NULL);
            PackChild(entry, K_PACK_TOP, K_PACK_LEFT, K_FILL_HORIZONTAL, BPoint(4, 2));
            AddEntry(entry);
            if (std::strcmp(field.name, "host") == 0)
                add_tips("The machine that holds the files", entry);
        }
        auto* passive = new KCheckBoxEntry(BRect(0, 0, 149, 19), "passive", "Passive mode", NULL);
        PackChild(passive, K_PACK_TOP, K_PACK_LEFT, K_FILL_NONE, BPoint(4, 2));
        AddEntry(passive);
        BMessage values;
        values.AddBool("passive", true);
        SetValues(&values, false);
    }
};

BView* make_holder(BRect frame, const char* name) {
    auto* holder = new BView(frame, name, B_FOLLOW_NONE, 0);
    holder->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    return holder;
}

class DemoWindow : public KAppWindow {
public:
    DemoWindow() : KAppWindow(BRect(120, 120, 719, 539), "Toolkit demo") {
        auto* file = new BMenu("File");
        AddFileMenu(file);

        // A packer places each child at its preferred size; these holders
        // keep the size a pane is made with.
        BView* form = make_holder(BRect(0, 0, 599, 103), "form_pane");
        auto* session = new SessionForm;
        session->ResizeTo(form->Bounds().Width(), form->Bounds().Height());
        session->SetResizingMode(B_FOLLOW_ALL);
        form->AddChild(session);
        PackChild(form, K_PACK_TOP, K_PACK_LEFT, K_FILL_HORIZONTAL);

        fList = new KColumnListView(BRect(0, 0, 349, 249), "rows");
        const int32 flags = K_COLUMN_SELECTABLE | K_COLUMN_MOVABLE | K_COLUMN_RESIZABLE;
        fList->AddColumn(new KColumn("Field", K_LABEL_COLUMN_ID, 110, flags,
                                     K_COLUMN_SORT_ON_SELECT, B_ALIGN_LEFT, true));
        fList->AddColumn(new KColumn("Value", K_TEXT_COLUMN_ID, 200, flags, K_COLUMN_SORT_ON_SELECT,
                                     B_ALIGN_LEFT, true));
        fRows.push_back(std::make_unique<KLabelItem>("Last session"));
        struct Record {
            const char* label;
            const char* text;
        };
        for (const Record& record : {Record{"Opened", "2026-12-22 16:40"}, Record{"Files", "128"},
                                     Record{"Received", "4.2 MB"}, Record{"Mode", "passive"},
                                     Record{"Note", "click a value to edit it"}})
            fRows.push_back(std::make_unique<KRecordItem>(record.label, record.text, true));
        for (const auto& row : fRows)
            fList->AddItem(row.get());
        BView* files = make_holder(BRect(0, 0, 339, 249), "files_pane");
        fFiles = pack_column_list(files->Bounds(), "files", fList, true, true, B_PLAIN_BORDER);
        files->AddChild(fFiles);

        auto* notes = new BTextView(BRect(0, 0, 199, 249), "notes", BRect(4, 4, 195, 245),
                                    B_FOLLOW_ALL, B_WILL_DRAW);
        // Short lines: the pane asks for the width of its longest line.
        notes->SetText("Drag the bar between the\npanes to share the room.\n\n"
                       "Click a column title to\nsort the rows, drag its\nborder to resize it.\n\n"
                       "Rest the pointer on the\nhost field for its tip.");

        auto* panes = new KDualPaneView(BRect(0, 0, 579, 249), "panes", files, notes, K_PACK_LEFT,
                                        B_FOLLOW_ALL, B_WILL_DRAW, B_NO_BORDER);
        PackChild(panes, K_PACK_CENTER, K_PACK_LEFT, K_FILL_BOTH);
    }

    void ReadyToPrepare() override {
        // The packer took the size of the list when it placed it; it fills
        // its pane.
        const BRect pane = fFiles->Parent()->Bounds();
        fFiles->ResizeTo(pane.Width(), pane.Height());
    }

    ~DemoWindow() override {
        // The list borrows its rows: take them out before they go.
        fList->MakeEmpty();
        fRows.clear();
    }

private:
    KColumnListView* fList; // a view of the window
    wSimplePacker* fFiles;  // a view of the window
    std::vector<std::unique_ptr<BListItem>> fRows;
};

class DemoApplication : public KApp {
public:
    DemoApplication() : KApp(kSignature) {}

    void ArgvReceived(int32 argc, char** argv) override { fSnapshot.ArgvReceived(argc, argv); }

    void ReadyToRun() override {
        fWindow = new DemoWindow;
        AddWindow(fWindow);
        fSnapshot.ReadyToRun(this, fWindow);
    }

    void MessageReceived(BMessage* message) override {
        if (!fSnapshot.MessageReceived(message,
                                       [this](const std::string& path) { SnapshotTip(path); }))
            KApp::MessageReceived(message);
    }

private:
    // Rests the pointer on the host field until its tip shows, and saves the
    // tip window too, as `snapshot`.tip.png.
    void SnapshotTip(const std::string& snapshot) {
        const std::string path = snapshot + ".tip.png";
        namespace headless = BPrivate::headless;
        BPoint where;
        if (!fWindow->Lock())
            return;
        BView* host = fWindow->FindView("host");
        if (host != NULL)
            where = host->ConvertToScreen(host->Bounds().LeftTop() + BPoint(120, 8));
        fWindow->Unlock();
        KTipsManager* manager = tips_manager();
        if (host == NULL || manager == NULL)
            return;
        headless::MoveMouse(BPoint(0, 0));
        headless::MoveMouse(where);
        const bigtime_t until = system_time() + 10000000;
        while (manager->ShownId() == 0 && system_time() < until)
            snooze(50000);
        const BMessenger tip = manager->TipsWindow();
        headless::WaitForIdle(5000000);
        // Saved with the tip window locked, so that it cannot go meanwhile.
        if (!tip.LockTarget()) {
            std::fprintf(stderr, "corvane-toolkit-demo: the host field's tip did not show\n");
            return;
        }
        BLooper* looper = NULL;
        tip.Target(&looper);
        fSnapshot.Save(looper, path);
        looper->Unlock();
    }

    DemoSnapshot fSnapshot{"corvane-toolkit-demo"};
    BWindow* fWindow = NULL; // the demo window; the application quits when it goes
};

} // namespace

int main() {
    DemoApplication application;
    if (application.InitCheck() != B_OK) {
        std::fprintf(stderr, "corvane-toolkit-demo: cannot start the application\n");
        return 1;
    }
    application.Run();
    return 0;
}
