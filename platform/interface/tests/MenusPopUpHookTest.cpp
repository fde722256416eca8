// The pop-up test hook: an answerer sees what a pop-up shows and chooses an
// item, dismisses the menu, or lets it show.
#include "ViewFixture.h"

#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <SeparatorItem.h>
#include <private/interface/PopUpTesting.h>

#include "MenuTracker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace view_test;
using BPrivate::kPopUpDismissed;
using BPrivate::MenuTracker;
using BPrivate::PopUpQuestion;
using BPrivate::ScopedPopUpAnswerer;

namespace {

// The tests answer with an item's index, so positions matter: 0 is Move Here, 1 is Copy Here, 2 is
// the separator and 3 is the disabled item. Inserting or reordering items shifts the expected
// answers of both tests.
void FillActions(BPopUpMenu* menu) {
    menu->AddItem(new BMenuItem("Move Here", new BMessage('move')));
    menu->AddItem(new BMenuItem("Copy Here", new BMessage('copy')));
    menu->AddSeparatorItem();
    BMenuItem* off = new BMenuItem("Off", new BMessage('off '));
    off->SetEnabled(false);
    menu->AddItem(off);
}

} // namespace

TEST(PopUpHook, AnswersTheChosenItemAndSeesWhatTheMenuShows) {
    struct Row {
        const char* name;
        int32 answer;
        const char* chosen; // nullptr: no item
    };
    // Answers 2 and 3 are real positions in the menu, but their items cannot be chosen, so Go must
    // return null just as it does for a dismissal.
    const std::vector<Row> rows = {
        {"first", 0, "Move Here"},
        {"second", 1, "Copy Here"},
        {"dismissed", kPopUpDismissed, nullptr},
        {"separator_is_never_chosen", 2, nullptr},
        {"disabled_is_never_chosen", 3, nullptr},
    };
    for (const Row& row : rows) {
        BPopUpMenu menu("action", false, false);
        FillActions(&menu);
        PopUpQuestion seen;
        // Captures seen and row by reference, so the answerer must not outlive this pass of the
        // loop. The question is copied out because it is checked after Go has returned.
        ScopedPopUpAnswerer answerer([&](const PopUpQuestion& question) {
            seen = question;
            return row.answer;
        });
        BMenuItem* chosen = menu.Go(BPoint(40, 50), false, true);
        if (row.chosen == nullptr)
            EXPECT_EQ(chosen, nullptr) << row.name;
        else
            EXPECT_STREQ(chosen != nullptr ? chosen->Label() : "", row.chosen) << row.name;
        EXPECT_FALSE(MenuTracker::IsTracking()) << row.name;
        EXPECT_EQ(seen.title, "action");
        EXPECT_EQ(seen.where, BPoint(40, 50));
        // Fatal, because the lines below index up to item 3.
        ASSERT_EQ(seen.items.size(), 4u);
        EXPECT_EQ(seen.items[0].label, "Move Here");
        EXPECT_TRUE(seen.items[2].separator);
        EXPECT_FALSE(seen.items[3].enabled);
    }
}

// Keeps the what of every message it gets.
class WhatLooper : public BLooper {
public:
    WhatLooper() : BLooper("whats") {}
    void MessageReceived(BMessage* message) override {
        // Messages arrive on the looper's thread while the test reads from its own, so both sides
        // take fLock and Whats hands out a copy.
        std::lock_guard<std::mutex> guard(fLock);
        fWhats.push_back(message->what);
    }
    std::vector<uint32> Whats() {
        std::lock_guard<std::mutex> guard(fLock);
        return fWhats;
    }

private:
    std::mutex fLock;
    std::vector<uint32> fWhats;
};

TEST(PopUpHook, AsynchronousGoDeliversTheChoice) {
    auto* looper = new WhatLooper();
    looper->Run();
    // Must come from new, because with auto-destruct set the menu deletes itself.
    auto* menu = new BPopUpMenu("async", false, false);
    FillActions(menu);
    menu->SetTargetForItems(BMessenger(looper));
    menu->SetAsyncAutoDestruct(true);
    ScopedPopUpAnswerer answerer([](const PopUpQuestion&) { return 1; });
    EXPECT_EQ(menu->Go(BPoint(400, 400), true, true, true), nullptr); // deleted by Go
    // A round trip: the choice was posted before it.
    BMessage reply;
    // SendMessage with a reply blocks until the looper has dealt with 'sync'. MessageReceived
    // sends no answer, but deleting the unanswered message releases the sender, and by then both
    // whats are stored.
    BMessenger(looper).SendMessage('sync', &reply);
    EXPECT_EQ(looper->Whats(), (std::vector<uint32>{'copy', 'sync'}));
    // Quit needs the looper locked and deletes it.
    looper->Lock();
    looper->Quit();
}
