/*
 * Message filters that tell the tips manager when the pointer enters or leaves a view or one of
 * its direct children. The filters of one view share a TipsGroup, whose lock guards the text, the
 * view pointer and the messenger that the manager reads from its own thread. Filters talk to the
 * manager by posted messages with a zero timeout, so a window's thread does not wait for it.
 */
#include "Tips.h"

#include "TipsGroup.h"
#include "TipsManager.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>

#include "TipsMessages.h"

using KTipsPrivate::TipsGroup;

KTips::KTips(std::shared_ptr<TipsGroup> group, bool child, BMessenger manager)
    : BMessageFilter(B_MOUSE_MOVED), fGroup(std::move(group)), fChild(child),
      fManager(std::move(manager)) {}

KTips::~KTips() {
    // The filter on the view itself speaks for the view's life; a child that goes leaves the group
    // usable for the others.
    if (!fChild) {
        std::lock_guard<std::mutex> guard(fGroup->lock);
        fGroup->viewAlive = false;
        fGroup->view = nullptr;
        fGroup->owner.Unset();
    }
    // Without waiting: the view's window may be locked by whoever deletes it.
    BMessage gone(KTipsPrivate::K_TIPS_GONE);
    gone.AddInt32("id", fGroup->id);
    fManager.SendMessage(&gone, (BHandler*)nullptr, 0);
}

filter_result KTips::Filter(BMessage* message, BHandler**) {
    int32 transit = B_OUTSIDE_VIEW;
    int32 buttons = 0;
    BPoint where;
    message->FindInt32("be:transit", &transit);
    message->FindInt32("buttons", &buttons);
    message->FindPoint("be:view_where", &where);

    // Entering with a button down is part of a drag and asks for no tip.
    if (transit == B_ENTERED_VIEW && buttons == 0) {
        {
            // On the window's thread with the window locked: the view's
            // address can be taken while its own filter says it is alive.
            std::lock_guard<std::mutex> guard(fGroup->lock);
            // Taken anew at each entry, since a messenger made for a view holds the looper the
            // view had at that moment.
            if (fGroup->viewAlive && fGroup->view != nullptr && fGroup->view->Looper() != nullptr)
                fGroup->owner = BMessenger(fGroup->view);
        }
        BMessage show(KTipsPrivate::K_TIPS_SHOW);
        show.AddInt32("id", fGroup->id);
        show.AddPoint("where", where);
        fManager.SendMessage(&show, (BHandler*)nullptr, 0);
    } else if (transit == B_EXITED_VIEW) {
        BMessage hide(KTipsPrivate::K_TIPS_HIDE);
        hide.AddBool("now", false);
        fManager.SendMessage(&hide, (BHandler*)nullptr, 0);
    }
    return B_DISPATCH_MESSAGE;
}

void KTips::SetText(const char* text) {
    std::lock_guard<std::mutex> guard(fGroup->lock);
    // The manager copies the text when it puts a tip up, so a change does not reach one already on
    // screen.
    fGroup->text = text != nullptr ? text : "";
}

BString KTips::Text() const {
    std::lock_guard<std::mutex> guard(fGroup->lock);
    return fGroup->text;
}

BView* KTips::Owner() const {
    std::lock_guard<std::mutex> guard(fGroup->lock);
    return fGroup->viewAlive ? fGroup->view : nullptr;
}

int32 KTips::Id() const {
    return fGroup->id;
}

bool KTips::IsChild() const {
    return fChild;
}
