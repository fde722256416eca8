#include "App.h"

#include <AppDefs.h>
#include <List.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "AppWindow.h"
#include "TipsManager.h"

KApp* my_app = NULL;
KApp* KApp::k_app = NULL;
std::atomic<int32> KApp::my_app_count_windows{0};

// The filter that marks a counted window. It lives exactly as long as the
// window (its handler deletes it), so its destructor is the window's end.
class KAppWindowCounter : public BMessageFilter {
public:
    explicit KAppWindowCounter(BMessenger application)
        : BMessageFilter(B_QUIT_REQUESTED, KApp::QuitWindowHook), fApplication(application) {}
    ~KAppWindowCounter() override { KApp::WindowGone(fApplication); }

    KAppWindowCounter(const KAppWindowCounter&) = delete;
    KAppWindowCounter& operator=(const KAppWindowCounter&) = delete;

private:
    BMessenger fApplication; // my_app when the window was counted
};

namespace {

bool has_counter(BWindow* window) {
    BList* filters = window->FilterList();
    if (filters == NULL)
        return false;
    for (int32 i = 0; i < filters->CountItems(); i++) {
        if (dynamic_cast<KAppWindowCounter*>(static_cast<BMessageFilter*>(filters->ItemAt(i))))
            return true;
    }
    return false;
}

} // namespace

KApp::KApp(const char* signature) : BApplication(signature) {
    if (my_app == NULL) {
        my_app = this;
        k_app = this;
        my_app_count_windows.store(0);
    }
}

KApp::~KApp() {
    if (my_app == this) {
        my_app = NULL;
        k_app = NULL;
    }
}

void KApp::Quit() {
    shutdown_tips_manager();
    BApplication::Quit();
}

bool KApp::AddWindow(BWindow* window) {
    if (window == NULL || !window->Lock())
        return false;
    if (has_counter(window)) {
        window->Unlock();
        return true;
    }
    my_app_count_windows.fetch_add(1);
    window->AddFilter(new KAppWindowCounter(BMessenger(my_app != NULL ? my_app : this)));
    KAppWindow* appWindow = dynamic_cast<KAppWindow*>(window);
    if (appWindow != NULL && appWindow->FileMenu() != NULL) {
        BMenu* menu = appWindow->FileMenu();
        menu->AddSeparatorItem();
        BMenuItem* item = new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q');
        item->SetTarget(BMessenger(this));
        menu->AddItem(item);
    }
    window->Unlock();
    // The first Show starts the window's thread, which needs the lock free.
    window->Show();
    return true;
}

filter_result KApp::QuitWindowHook(BMessage* /*message*/, BHandler** /*target*/,
                                   BMessageFilter* /*filter*/) {
    return B_DISPATCH_MESSAGE;
}

void KApp::WindowGone(const BMessenger& application) {
    // A window that outlives the application that counted it belongs to no
    // count any more (a later KApp starts its own from 0).
    if (!application.IsValid())
        return;
    int32 count = my_app_count_windows.load();
    do {
        if (count <= 0)
            return;
    } while (!my_app_count_windows.compare_exchange_weak(count, count - 1));
    if (count == 1)
        application.SendMessage(B_QUIT_REQUESTED);
}
