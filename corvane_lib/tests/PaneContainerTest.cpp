// The pane container and the base behaviour of the pane interface, with
// recording panes in a real window.

#include <Entry.h>
#include <Message.h>
#include <View.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EntryListPane.h"
#include "PackView.h"
#include "PaneContainer.h"
#include "PaneFixture.h"

namespace {

using pane_test::PaneWindow;

// A pane that records the calls the container and the base make on it.
class RecordingPane : public BView, public KEntryListPane {
public:
    // The counter belongs to the test and has to outlive the pane; null turns counting off.
    RecordingPane(const char* name, int* deleted)
        : BView(BRect(0, 0, 20, 20), name, B_FOLLOW_NONE, B_WILL_DRAW), KEntryListPane(name),
          fDeleted(deleted) {}
    ~RecordingPane() override {
        if (fDeleted != nullptr)
            ++*fDeleted;
    }
    status_t SetDirectory(KPureEntry*, bool) override { return B_OK; }
    status_t SetDirectory(entry_ref*, bool) override { return B_OK; }
    status_t Reset() override { return B_OK; }
    status_t GetSelection(entry_ref*, BMessage*) override { return B_OK; }
    // Writes the name with "=" for a replacing selection and "+" for an extending one, so one
    // string shows both arguments.
    void Select(entry_ref* ref, bool extend) override {
        calls.push_back(std::string(ref->name) + (extend ? "+" : "="));
    }
    // The parent check pins the order inside the container: the view is added first and Attached
    // is called after it. Detached mirrors this, running while the view is still a child.
    void Attached() override {
        calls.push_back("attached");
        EXPECT_NE(Parent(), nullptr) << "attached while its view is in the container";
    }
    void Detached() override {
        calls.push_back("detached");
        EXPECT_NE(Parent(), nullptr) << "detached before its view leaves";
    }
    // Two unequal numbers that differ from the pane's 20 by 20 frame, so a container that answers
    // with them must have asked the pane.
    void GetPreferredSize(float* width, float* height) override {
        *width = 123;
        *height = 45;
    }
    std::vector<std::string> calls;

private:
    int* fDeleted;
};

// Plain pointers without ownership: the container deletes both panes, and whoever holds the
// container decides when.
struct Panes {
    KPaneContainer* container;
    RecordingPane* first;
    RecordingPane* second;
};

// Adds both panes without selecting one, so index 0 is first and index 1 is second.
Panes make_container(int* deleted = nullptr) {
    auto* container = new KPaneContainer(BRect(0, 0, 299, 199), "panes", B_FOLLOW_ALL, 0);
    auto* first = new RecordingPane("first", deleted);
    auto* second = new RecordingPane("second", deleted);
    container->AddPane(first);
    container->AddPane(second);
    return {container, first, second};
}

TEST(PaneContainer, StartsWithoutCurrentPane) {
    Panes s = make_container();
    EXPECT_EQ(s.container->CurrentPane(), nullptr);
    EXPECT_EQ(s.container->CurrentPaneIndex(), -1);
    // The container was built with flags 0, so it adds B_WILL_DRAW itself.
    EXPECT_EQ(s.container->Flags() & B_WILL_DRAW, static_cast<uint32>(B_WILL_DRAW));
    EXPECT_EQ(s.container->Border(), B_FANCY_BORDER);
    // No window adopted the container here, so the test deletes it.
    delete s.container;
}

// With two panes the valid indexes are 0 and 1, so 2 tests the edge just past the end. The single
// "attached" at the end shows that a refused call does not detach and reattach the current pane.
TEST(PaneContainer, RefusesAnIndexBeyondTheList) {
    Panes s = make_container();
    PaneWindow window(s.container);
    window.Locked([&] {
        ASSERT_TRUE(s.container->SelectPane(0));
        for (int32 index : {2, -1, 100}) {
            EXPECT_FALSE(s.container->SelectPane(index)) << index;
            EXPECT_EQ(s.container->CurrentPane(), s.first);
        }
        EXPECT_EQ(s.first->calls, (std::vector<std::string>{"attached"}));
    });
}

// Follows one switch from both sides: the old pane hears "detached" and loses its parent, the new
// one hears "attached" and is stretched over the container. RecordingPane is built 20 by 20 with
// B_FOLLOW_NONE, so both its size and its resizing mode must come from the container.
TEST(PaneContainer, SwitchingMovesTheViewAndBracketsIt) {
    Panes s = make_container();
    PaneWindow window(s.container);
    window.Locked([&] {
        ASSERT_TRUE(s.container->SelectPane(0));
        ASSERT_TRUE(s.container->SelectPane(1));
        EXPECT_EQ(s.container->CurrentPane(), s.second);
        EXPECT_EQ(s.container->CurrentPaneIndex(), 1);
        EXPECT_EQ(s.first->Parent(), nullptr) << "a pane that is not current has no view";
        EXPECT_EQ(s.second->Parent(), s.container);
        EXPECT_EQ(s.first->calls, (std::vector<std::string>{"attached", "detached"}));
        EXPECT_EQ(s.second->calls, (std::vector<std::string>{"attached"}));
        const BRect bounds = s.container->Bounds();
        EXPECT_FLOAT_EQ(s.second->Bounds().Width(), bounds.right);
        EXPECT_FLOAT_EQ(s.second->Bounds().Height(), bounds.bottom);
        EXPECT_EQ(s.second->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL));
    });
}

// Selecting the current index is not skipped: the pane goes through a full detach and attach. One
// child at the end shows that its view was not left in twice.
TEST(PaneContainer, SelectingTheCurrentPaneAttachesItAgain) {
    Panes s = make_container();
    PaneWindow window(s.container);
    window.Locked([&] {
        ASSERT_TRUE(s.container->SelectPane(1));
        ASSERT_TRUE(s.container->SelectPane(1));
        EXPECT_EQ(s.second->calls, (std::vector<std::string>{"attached", "detached", "attached"}));
        EXPECT_EQ(s.second->Parent(), s.container);
        EXPECT_EQ(s.container->CountChildren(), 1);
    });
}

// Without a window, SelectPane records the choice but neither adds the view nor calls Attached;
// both follow when the container enters a window. The preferred size is already the chosen pane's,
// although that pane has no parent yet.
TEST(PaneContainer, ShowsItsPaneWhenAttachedLater) {
    Panes s = make_container();
    ASSERT_TRUE(s.container->SelectPane(1));
    EXPECT_TRUE(s.second->calls.empty()) << "no window yet";
    EXPECT_EQ(s.second->Parent(), nullptr);
    float width = 0;
    float height = 0;
    s.container->GetPreferredSize(&width, &height);
    EXPECT_FLOAT_EQ(width, 123);
    EXPECT_FLOAT_EQ(height, 45);

    PaneWindow window(s.container);
    window.Locked([&] {
        EXPECT_EQ(s.second->Parent(), s.container);
        EXPECT_EQ(s.second->calls, (std::vector<std::string>{"attached"}));
        EXPECT_FLOAT_EQ(s.second->Bounds().Width(), s.container->Bounds().right);
        EXPECT_EQ(s.first->Parent(), nullptr);
    });
}

// The inner scope ends first, so the window has quit and deleted the container before the counter
// is read. A current pane deleted both as a child view and as a pane would make it 3.
TEST(PaneContainer, DeletesEveryPaneWithIt) {
    int deleted = 0;
    Panes s = make_container(&deleted);
    {
        PaneWindow window(s.container);
        window.Locked([&] { ASSERT_TRUE(s.container->SelectPane(0)); });
    }
    EXPECT_EQ(deleted, 2) << "the current pane once, the hidden one too";
}

// A pane that lays itself out by packing a child larger than the
// container, as it does on its first attachment.
class PackingPane : public KPackView, public KEntryListPane {
public:
    PackingPane()
        : KPackView(BRect(0, 0, 99, 99), "packing", B_FOLLOW_ALL, 0, B_NO_BORDER),
          KEntryListPane("packing") {
        // The child is 499 by 399 while the pane starts at 99 by 99 and the container at 299 by
        // 199, so packing to the child's size would visibly outgrow the container.
        PackChild(new BView(BRect(0, 0, 499, 399), "large", B_FOLLOW_NONE, 0), K_PACK_CENTER,
                  K_PACK_LEFT, K_FILL_BOTH);
    }
    status_t SetDirectory(KPureEntry*, bool) override { return B_OK; }
    status_t SetDirectory(entry_ref*, bool) override { return B_OK; }
    status_t Reset() override { return B_OK; }
    status_t GetSelection(entry_ref*, BMessage*) override { return B_OK; }
};

TEST(PaneContainer, APaneLayingItselfOutTakesTheRoomItIsGiven) {
    // Selected while shown, and shown with the container later.
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "attached later" : "selected while shown");
        auto* container = new KPaneContainer(BRect(0, 0, 299, 199), "panes", B_FOLLOW_ALL, 0);
        auto* pane = new PackingPane;
        container->AddPane(pane);
        if (later)
            container->SelectPane(0);
        // When the pane is selected while shown, the window starts empty and the container is
        // added below under the lock.
        PaneWindow window(later ? container : nullptr);
        window.Locked([&] {
            BWindow* shown = window.Window();
            if (!later) {
                // B_FOLLOW_ALL follows later resizes only, so the container is first brought to
                // the window's size by hand.
                container->ResizeTo(shown->Bounds().Width(), shown->Bounds().Height());
                shown->AddChild(container);
            }
            const BRect frame = shown->Frame();
            if (!later) {
                ASSERT_TRUE(container->SelectPane(0));
            }
            EXPECT_EQ(shown->Frame(), frame) << "the window does not grow";
            // The pane's frame is in the container's coordinates, so equal corners mean that it
            // ends exactly where the container does.
            EXPECT_EQ(pane->Frame().RightBottom(), container->Bounds().RightBottom());
            EXPECT_EQ(pane->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL));
            BView* large = pane->FindView("large");
            ASSERT_NE(large, nullptr);
            EXPECT_EQ(large->Frame(), pane->Bounds()) << "its child fills it";
        });
    }
}

// The pane lives on the stack with no window or container. Name and the archive calls are
// qualified to reach the pane interface, since BView brings members of its own, such as Name.
TEST(EntryListPane, BaseBehaviour) {
    RecordingPane pane("pane", nullptr);
    EXPECT_EQ(pane.MainView(), static_cast<BView*>(&pane));
    EXPECT_STREQ(pane.KEntryListPane::Name(), "pane");
    BMessage archive;
    EXPECT_EQ(pane.KEntryListPane::StoreInArchive(&archive), B_ERROR);
    EXPECT_TRUE(archive.IsEmpty());
    EXPECT_EQ(pane.KEntryListPane::RestoreFromArchive(&archive), B_ERROR);
    EXPECT_EQ(pane.MakeOptionMenu(), nullptr);
    // The base takes the messages it keeps no use for.
    pane.SetPaneSelectionMessage(new BMessage('sel '));
    pane.SetPaneInvocationMessage(new BMessage('inv '));
}

// The base turns a message of refs into a series of Select calls: "a" replaces what was selected,
// then "b" and "c" extend it.
TEST(EntryListPane, SetSelectionReplacesWithTheFirstAndExtendsWithTheRest) {
    RecordingPane pane("pane", nullptr);
    BMessage refs;
    for (const char* name : {"a", "b", "c"}) {
        // Device 1 and directory 2 are made up; Select records the name alone, so the entry need
        // not exist.
        entry_ref ref(1, 2, name);
        refs.AddRef("refs", &ref);
    }
    pane.SetSelection(&refs);
    EXPECT_EQ(pane.calls, (std::vector<std::string>{"a=", "b+", "c+"}));
    pane.calls.clear();
    // Neither null nor a message without refs leads to a Select call, so the old selection is not
    // cleared through one.
    pane.SetSelection(nullptr);
    BMessage none;
    pane.SetSelection(&none);
    EXPECT_TRUE(pane.calls.empty());
}

} // namespace
