// Edit forms: a page builds its entries when first attached, values move
// between one message and the controls (strings, bools, missing fields,
// wrong types), entries enable with their page, and entries that go are
// forgotten.
#include "ControlWindowFixture.h"

#include "CheckBoxEntry.h"
#include "DataControl.h"
#include "EditView.h"
#include "TextEntry.h"

#include <Message.h>
#include <TextView.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace control_window;

namespace {

// A session page: three text fields and a check box, built in ReadyToPrepare.
class SessionPage : public KEditView {
public:
    // The 70 goes to KEditView as the divider. AddText hands it on through Divider(), so the text
    // fields line up at the page's own value.
    SessionPage() : KEditView(BRect(0, 0, 299, 199), "session", 70) {}

    // Entries join the form by two routes here, the text fields through their own Register and the
    // check box through AddEntry, and both must end in the same name map. The counter lets a test
    // see a second call, which would pack and register a second set of controls.
    void ReadyToPrepare() override {
        prepared++;
        host = AddText("host", "Host:");
        user = AddText("user", "User:");
        pass = AddText("pass", "Password:");
        passive = new KCheckBoxEntry(BRect(0, 0, 99, 19), "passive", "Passive", NULL);
        PackChild(passive, K_PACK_TOP, K_PACK_LEFT, K_FILL_NONE);
        AddEntry(passive);
    }

    // Records names in the order they are reported, so tests can check the order as well as the
    // set. The hook is const, which is why the vector is mutable.
    void ValueChanged(const char* name) const override { changed.push_back(name); }

    // Packing and registering are separate steps. PackChild puts the control into the view tree,
    // which owns it, while Register makes it findable by name and part of SetValues and GetValues.
    KTextEntry* AddText(const char* name, const char* label) {
        auto* entry = new KTextEntry(BRect(0, 0, 199, 19), name, label, "", Divider(), NULL);
        PackChild(entry, K_PACK_TOP, K_PACK_LEFT, K_FILL_HORIZONTAL);
        entry->Register(this);
        return entry;
    }

    int prepared = 0;
    mutable std::vector<std::string> changed;
    KTextEntry* host = nullptr; // all owned by the view tree
    KTextEntry* user = nullptr;
    KTextEntry* pass = nullptr;
    KCheckBoxEntry* passive = nullptr;
};

// Adding the page in the constructor body attaches it, which runs ReadyToPrepare, so the entry
// pointers are set before a test body starts. The page pointer does not own anything.
struct ShownPage {
    ShownPage() : page(new SessionPage) { w.Add(page); }
    ShownWindow w;
    SessionPage* page;
};

// Holds one field for each entry of SessionPage, with the matching name and type, so SetValues
// with it returns B_OK and leaves no entry at its starting value.
BMessage Filled() {
    BMessage msg('sess');
    msg.AddString("host", "ftp.example.org");
    msg.AddString("user", "anna");
    msg.AddString("pass", "secret");
    msg.AddBool("passive", true);
    return msg;
}

TEST(Forms, PageBuildsItsEntriesOnceWhenFirstAttached) {
    ShownPage s;
    s.w.Locked([&] {
        EXPECT_EQ(s.page->prepared, 1);
        // Three text fields and one check box, so both registration routes are counted.
        EXPECT_EQ(s.page->CountEntries(), 4);
        EXPECT_EQ(s.page->FindEntry("host"), s.page->host);
        EXPECT_EQ(s.page->host->Owner(), s.page);
        // The divider went from the page's constructor through AddText into the control.
        EXPECT_FLOAT_EQ(s.page->host->Divider(), 70);
        EXPECT_TRUE(s.page->IsEnabled());
        EXPECT_EQ(s.page->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL));
        EXPECT_NE(s.page->Flags() & B_NAVIGABLE_JUMP, 0u);
        // Detaching and attaching again repeats the attach step. The count has to stay at 1, since
        // the entries from the first time are still in the page.
        s.page->RemoveSelf();
        s.w->AddChild(s.page);
        EXPECT_EQ(s.page->prepared, 1);
    });
}

TEST(Forms, ValuesRoundTripThroughAMessage) {
    ShownPage s;
    s.w.Locked([&] {
        BMessage in = Filled();
        EXPECT_EQ(s.page->SetValues(&in), B_OK);
        EXPECT_STREQ(s.page->host->Text(), "ftp.example.org");
        EXPECT_EQ(s.page->passive->Value(), B_CONTROL_ON);
        // This is alphabetical order. The entries were built, and the message filled, as host,
        // user, pass, passive, so a full SetValues follows the names and neither of those orders.
        EXPECT_EQ(s.page->changed, (std::vector<std::string>{"host", "pass", "passive", "user"}));
        BMessage out('outs');
        EXPECT_EQ(s.page->GetValues(&out), B_OK);
        const char* text = nullptr;
        EXPECT_EQ(out.FindString("user", &text), B_OK);
        EXPECT_STREQ(text, "anna");
        bool on = false;
        EXPECT_EQ(out.FindBool("passive", &on), B_OK);
        EXPECT_TRUE(on);
        // The message started empty, so four names mean one field per entry and nothing extra.
        EXPECT_EQ(out.CountNames(B_ANY_TYPE), 4);
    });
}

TEST(Forms, MissingFieldsEmptyTextsButKeepBoxes) {
    ShownPage s;
    s.w.Locked([&] {
        BMessage full = Filled();
        s.page->SetValues(&full);
        // Drops the four reports of the first fill, so the list below shows just what the partial
        // message causes.
        s.page->changed.clear();
        BMessage some('sess');
        some.AddString("host", "other.example.org");
        EXPECT_EQ(s.page->SetValues(&some), B_OK);
        EXPECT_STREQ(s.page->host->Text(), "other.example.org");
        // The user field held "anna" before. With the default arguments a text missing from the
        // message counts as empty, so a form filled from a sparse message shows no leftovers of
        // the previous one.
        EXPECT_STREQ(s.page->user->Text(), "");
        EXPECT_STREQ(s.page->pass->Text(), "");
        EXPECT_EQ(s.page->passive->Value(), B_CONTROL_ON);
        // Every text entry reports, the box without its field does not.
        EXPECT_EQ(s.page->changed, (std::vector<std::string>{"host", "pass", "user"}));
    });
}

// Passing false turns the direction round: the fields of the message decide which entries are
// touched, and entries it does not name keep their values.
TEST(Forms, OnlyNamedEntriesWhenNotAll) {
    ShownPage s;
    s.w.Locked([&] {
        BMessage full = Filled();
        s.page->SetValues(&full);
        s.page->changed.clear();
        BMessage some('sess');
        some.AddBool("passive", false);
        some.AddString("user", "bert");
        // No entry has this name. It is skipped without an error, so the call still returns B_OK.
        some.AddInt32("unknown", 3);
        EXPECT_EQ(s.page->SetValues(&some, false), B_OK);
        EXPECT_STREQ(s.page->host->Text(), "ftp.example.org");
        EXPECT_STREQ(s.page->user->Text(), "bert");
        EXPECT_EQ(s.page->passive->Value(), B_CONTROL_OFF);
        // In the message's order.
        EXPECT_EQ(s.page->changed, (std::vector<std::string>{"passive", "user"}));
        BMessage read('read');
        // For reading, the field is there just to ask for the entry by name. Its old value is
        // replaced by the control's "secret", and the count of 1 shows that no other entry was
        // added.
        read.AddString("pass", "stale");
        EXPECT_EQ(s.page->GetValues(&read, false), B_OK);
        EXPECT_EQ(read.CountNames(B_ANY_TYPE), 1);
        const char* text = nullptr;
        EXPECT_EQ(read.FindString("pass", &text), B_OK);
        EXPECT_STREQ(text, "secret");
    });
}

// GetValues must replace what the message already holds under an entry's name, whatever its count
// or type. If it merely added, "host" would end with four values, and a lookup of the first would
// still find "a".
TEST(Forms, GetValuesLeavesExactlyOneValuePerEntry) {
    ShownPage s;
    s.w.Locked([&] {
        BMessage full = Filled();
        s.page->SetValues(&full);
        BMessage out('outs');
        out.AddString("host", "a");
        out.AddString("host", "b");
        out.AddString("host", "c");
        // The wrong type is deliberate. The string has to go and a bool take its place, as the
        // type check below shows.
        out.AddString("passive", "not a bool");
        out.AddInt32("other", 7);
        EXPECT_EQ(s.page->GetValues(&out), B_OK);
        type_code type = 0;
        int32 count = 0;
        // Type and count mean nothing if the lookup fails, hence the assertion. Inside the lambda
        // it leaves the lambda alone, not the whole test.
        ASSERT_EQ(out.GetInfo("host", &type, &count), B_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(type, static_cast<type_code>(B_STRING_TYPE));
        ASSERT_EQ(out.GetInfo("passive", &type, &count), B_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(type, static_cast<type_code>(B_BOOL_TYPE));
        // Fields that belong to no entry pass through untouched.
        int32 other = 0;
        EXPECT_EQ(out.FindInt32("other", &other), B_OK);
        EXPECT_EQ(other, 7);
    });
}

TEST(Forms, WrongTypesAreReportedAndLoseNothing) {
    ShownPage s;
    s.w.Locked([&] {
        BMessage full = Filled();
        s.page->SetValues(&full);
        s.page->changed.clear();
        BMessage bad('sess');
        // The name "host" comes first both in name order and in this message, so the error happens
        // before the good fields are reached. SetValues has to go on after it and still return
        // B_BAD_TYPE at the end.
        bad.AddInt32("host", 21);
        bad.AddString("passive", "yes");
        bad.AddString("user", "carl");
        bad.AddString("pass", "new");
        EXPECT_EQ(s.page->SetValues(&bad), B_BAD_TYPE);
        EXPECT_STREQ(s.page->host->Text(), "ftp.example.org");
        EXPECT_EQ(s.page->passive->Value(), B_CONTROL_ON);
        // The sound fields still arrive.
        EXPECT_STREQ(s.page->user->Text(), "carl");
        EXPECT_STREQ(s.page->pass->Text(), "new");
        // Entries that refused their value are not reported as changed.
        EXPECT_EQ(s.page->changed, (std::vector<std::string>{"pass", "user"}));
        // The same error comes back when the message leads, and also from the call for a single
        // name.
        EXPECT_EQ(s.page->SetValues(&bad, false), B_BAD_TYPE);
        EXPECT_EQ(s.page->SetValue("host", &bad), B_BAD_TYPE);
        // A NULL message gives B_BAD_VALUE, which callers can tell apart from a field of the wrong
        // type.
        EXPECT_EQ(s.page->SetValues(NULL), B_BAD_VALUE);
        EXPECT_EQ(s.page->GetValues(NULL), B_BAD_VALUE);
    });
}

TEST(Forms, ByNameOperations) {
    ShownPage s;
    s.w.Locked([&] {
        BMessage msg('msg ');
        msg.AddString("user", "dora");
        EXPECT_EQ(s.page->SetValue("user", &msg), B_OK);
        EXPECT_STREQ(s.page->user->Text(), "dora");
        EXPECT_EQ(s.page->changed.back(), "user");
        // An unknown name gives -1 here, while a full or partial SetValues passes over names it
        // does not know.
        EXPECT_EQ(s.page->SetValue("nope", &msg), -1);
        EXPECT_EQ(s.page->GetValue("nope", &msg), -1);
        BMessage out;
        EXPECT_EQ(s.page->GetValue("user", &out), B_OK);
        EXPECT_TRUE(out.HasString("user"));
        EXPECT_EQ(s.page->FindEntry("nope"), nullptr);
        EXPECT_EQ(s.page->FindEntry(NULL), nullptr);
        // An entry that does not exist counts as disabled, so callers need no separate check for
        // it.
        EXPECT_FALSE(s.page->IsEnabled("nope"));
        EXPECT_TRUE(s.page->IsEnabled("pass"));
        // The qualified name picks the base class's version by name. It changes the entry's own
        // flag, which both IsEnabled overloads then report, and leaves the control as it was.
        s.page->KDataControl::SetEnabled("pass", false);
        EXPECT_FALSE(s.page->IsEnabled("pass"));
        EXPECT_FALSE(s.page->IsEnabled(s.page->pass));
        // The control itself is not touched by the entry's own flag.
        EXPECT_TRUE(s.page->pass->IsEnabled());
    });
}

// The map holds one entry per name, so the count stays at 4 and the newcomer takes the place. The
// replaced control stays in the view tree but loses its owner, and values no longer reach it or
// come from it.
TEST(Forms, SecondEntryOfANameReplacesTheFirst) {
    ShownPage s;
    s.w.Locked([&] {
        auto* twin = new KTextEntry(BRect(0, 0, 99, 19), "host", "Host 2:", "", 70, NULL);
        s.page->PackChild(twin, K_PACK_TOP, K_PACK_LEFT, K_FILL_NONE);
        s.page->AddEntry(twin);
        EXPECT_EQ(s.page->CountEntries(), 4);
        EXPECT_EQ(s.page->FindEntry("host"), twin);
        EXPECT_EQ(s.page->host->Owner(), nullptr);
        // A distinct text in the replaced control shows whether SetValues still writes to it.
        s.page->host->SetText("first");
        BMessage in = Filled();
        s.page->SetValues(&in);
        EXPECT_STREQ(twin->Text(), "ftp.example.org");
        EXPECT_STREQ(s.page->host->Text(), "first");
        twin->SetText("typed");
        BMessage out;
        s.page->GetValues(&out);
        const char* text = nullptr;
        EXPECT_EQ(out.FindString("host", &text), B_OK);
        EXPECT_STREQ(text, "typed");
        // The replaced entry may go without touching the map.
        s.page->host->RemoveSelf();
        // The old control shares its name with the twin. If its removal went by name alone, the
        // twin would be dropped from the map, so the lookup below must still find the twin.
        delete s.page->host;
        EXPECT_EQ(s.page->FindEntry("host"), twin);
    });
}

TEST(Forms, EntryDeletedBeforeItsFormIsForgotten) {
    ShownPage s;
    s.w.Locked([&] {
        s.page->user->RemoveSelf();
        // The form has to drop its pointer when the entry goes. Otherwise the SetValues and
        // GetValues calls below would follow a pointer to a deleted control.
        delete s.page->user;
        EXPECT_EQ(s.page->CountEntries(), 3);
        EXPECT_EQ(s.page->FindEntry("user"), nullptr);
        BMessage in = Filled();
        EXPECT_EQ(s.page->SetValues(&in), B_OK);
        BMessage out;
        EXPECT_EQ(s.page->GetValues(&out), B_OK);
        EXPECT_FALSE(out.HasString("user"));
    });
}

// The form does not own its entries, so it may go first. It has to clear each entry's owner then,
// because the entry on the stack is destroyed later, at the end of the test, and must not reach
// back to a form that is gone.
TEST(Forms, FormDeletedBeforeItsEntries) {
    auto form = std::make_unique<KDataControl>();
    KTextEntry entry(BRect(0, 0, 99, 19), "name", "Name:", "", 50, NULL);
    form->AddEntry(&entry);
    EXPECT_EQ(entry.Owner(), form.get());
    form.reset();
    EXPECT_EQ(entry.Owner(), nullptr);
}

TEST(Forms, SwitchedOffEntryStaysDisabledWhenThePageIsEnabled) {
    ShownPage s;
    s.w.Locked([&] {
        // Sets the entry's own permission. A control ends up enabled when both the page and this
        // flag allow it: with the page on again, host is enabled and user is not.
        s.page->user->set_enabled(false);
        s.page->SetEnabled(false);
        EXPECT_FALSE(s.page->IsEnabled());
        // The entries have different classes, so the list holds them by their common base
        // BControl.
        for (BControl* control :
             std::vector<BControl*>{s.page->host, s.page->user, s.page->pass, s.page->passive})
            EXPECT_FALSE(control->IsEnabled()) << control->Name();
        s.page->SetEnabled(true);
        EXPECT_TRUE(s.page->IsEnabled());
        EXPECT_TRUE(s.page->host->IsEnabled());
        EXPECT_FALSE(s.page->user->IsEnabled());
        EXPECT_TRUE(s.page->pass->IsEnabled());
        EXPECT_TRUE(s.page->passive->IsEnabled());
        // Also when the page was never disabled first.
        s.page->pass->set_enabled(false);
        // The page is already enabled, so its own state does not change. The call must still go
        // through the entries, or the flag just set on pass would not reach the control.
        s.page->SetEnabled(true);
        EXPECT_FALSE(s.page->pass->IsEnabled());
    });
}

TEST(Forms, EnablingOneEntryRecordsItsPermission) {
    ShownPage s;
    s.w.Locked([&] {
        // This overload acts on both the control and its stored flag, which is why the later
        // SetEnabled(true) for the whole page leaves user disabled until it is enabled by itself.
        s.page->SetEnabled(s.page->user, false);
        EXPECT_FALSE(s.page->user->IsEnabled());
        EXPECT_FALSE(s.page->user->is_enabled());
        EXPECT_TRUE(s.page->IsEnabled()); // the page's own flag is left alone
        s.page->SetEnabled(true);
        EXPECT_FALSE(s.page->user->IsEnabled());
        s.page->SetEnabled(s.page->user, true);
        EXPECT_TRUE(s.page->user->IsEnabled());
        // The cast picks the overload that takes an entry. Nothing is compared here: the call has
        // to return without touching the null pointer.
        s.page->SetEnabled(static_cast<KEntry*>(NULL), true);
    });
}

// After Split, new children are packed into a view inside the page. Enabling must therefore go by
// the registered entries, since a walk over the page's direct children would miss inner.
TEST(Forms, EntriesPackedAfterASplitEnableWithThePage) {
    ShownWindow w;
    auto* page = new KEditView(BRect(0, 0, 299, 199), "page", 60);
    w.Add(page);
    KTextEntry* inner = nullptr;
    w.Locked([&] {
        auto* first = new KTextEntry(BRect(0, 0, 199, 19), "first", "First:", "", 60, NULL);
        page->PackChild(first, K_PACK_TOP, K_PACK_LEFT, K_FILL_HORIZONTAL);
        page->AddEntry(first);
        ASSERT_NE(page->Split(K_SPLIT_WITH_SEPARATOR, NULL), nullptr);
        inner = new KTextEntry(BRect(0, 0, 199, 19), "inner", "Inner:", "", 60, NULL);
        page->PackChild(inner, K_PACK_TOP, K_PACK_LEFT, K_FILL_HORIZONTAL);
        page->AddEntry(inner);
        // Checks the premise of the test. If inner were a direct child, the check at the end would
        // prove nothing about nested entries.
        ASSERT_NE(inner->Parent(), page);
        page->SetEnabled(false);
        EXPECT_FALSE(first->IsEnabled());
        EXPECT_FALSE(inner->IsEnabled());
    });
}

TEST(Forms, TypedTextAndClickedBoxReachTheMessage) {
    ShownPage s;
    BRect field, box;
    s.w.Locked([&] {
        BMessage in = Filled();
        s.page->SetValues(&in);
        // Filled put "anna" here. Clearing it makes the typed text the whole value, wherever the
        // click places the caret.
        s.page->user->SetText("");
        field = s.page->user->TextView()->Frame();
        box = s.page->passive->Bounds();
    });
    // The text view's frame is in the coordinates of the control around it, so the point is
    // converted from user and not from the text view.
    s.w.Click(s.w.OnScreen(s.page->user, BPoint(field.left + 5, field.top + 5)));
    BPrivate::headless::TypeText("eve");
    s.w.Click(s.w.OnScreen(s.page->passive, BPoint(box.left + 6, box.top + box.Height() / 2)));
    // Waits for the clicks and keys to be handled before the values are read.
    s.w.Sync();
    // Saves a picture of the form when the variable names a directory. The checks do not depend on
    // it.
    if (const char* dir = getenv("CORVANE_TOOLKIT_PNG"))
        BPrivate::headless::SaveWindowPNG(s.w.Get(), (std::string(dir) + "/form.png").c_str());
    s.w.Locked([&] {
        BMessage out;
        s.page->GetValues(&out);
        const char* text = nullptr;
        EXPECT_EQ(out.FindString("user", &text), B_OK);
        EXPECT_STREQ(text, "eve");
        // Starts as true, so the check for false cannot pass when the lookup finds nothing. The
        // box was on from Filled, and one click turns it off.
        bool on = true;
        EXPECT_EQ(out.FindBool("passive", &on), B_OK);
        EXPECT_FALSE(on);
    });
}

TEST(Forms, PageIsAnInvokerForItsOwner) {
    ShownPage s;
    s.w.Locked([&] {
        // The page itself carries message and target, as a control does, so a form can report to
        // its window without an extra button.
        s.page->SetMessage(new BMessage('edit'));
        s.page->SetTarget(s.w.Get());
        EXPECT_EQ(s.page->Invoke(), B_OK);
    });
    const auto sent = s.w.Messages();
    // Exactly one message must have arrived, and the assertion guards the index below.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, static_cast<uint32>('edit'));
}

} // namespace
