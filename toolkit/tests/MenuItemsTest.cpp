// The toolkit's menu items: radio groups sharing one menu, the bitmap item's
// size and drawing, the font item's message and the skin menu's look.
#include "ControlWindowFixture.h"

#include "BitmapMenuItem.h"
#include "FontMenuItem.h"
#include "GroupMenuItem.h"
#include "SkinMenu.h"

#include <Bitmap.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace control_window;

namespace {

// A menu holding two groups and a plain item, in interleaved order.
struct GroupedMenu {
    // The interleaving makes sure that a group is found by its id and not by neighbouring places.
    // Adding i to a code ending in '0' changes its last character, so the views get vw00, vw01 and
    // vw02 and each item has its own message code.
    GroupedMenu() : menu("view") {
        for (int i = 0; i < 3; i++) {
            views[i] = new KGroupMenuItem('view', "v", new BMessage('vw00' + i));
            menu.AddItem(views[i]);
            if (i < 2) {
                sorts[i] = new KGroupMenuItem('sort', "s", new BMessage('so00' + i));
                menu.AddItem(sorts[i]);
            }
        }
        plain = new BMenuItem("p", new BMessage('plai'));
        menu.AddItem(plain);
    }
    // One character per item in menu order, so a single comparison covers the items that should
    // have changed and those that should not.
    std::string Marks() const {
        std::string marks;
        for (int32 i = 0; i < menu.CountItems(); i++)
            marks += menu.ItemAt(i)->IsMarked() ? 'x' : '.';
        return marks;
    }
    // The menu owns the items added to it, and the pointers below are just for reaching them.
    BMenu menu;
    KGroupMenuItem* views[3];
    KGroupMenuItem* sorts[2];
    BMenuItem* plain;
};

TEST(GroupMenuItems, MarkingUnmarksOnlyItsOwnGroup) {
    // Order in the menu: v0 s0 v1 s1 v2 p.
    GroupedMenu g;
    // Marks places 0, 3 and 5. Marking v2 then clears 0 and sets 4, while s1 at 3 belongs to the
    // other group and p at 5 to none, so both keep their marks.
    g.views[0]->SetMarked(true);
    g.sorts[1]->SetMarked(true);
    g.plain->SetMarked(true);
    EXPECT_EQ(g.Marks(), "x..x.x");
    g.views[2]->SetMarked(true);
    EXPECT_EQ(g.Marks(), "...xxx");
    g.sorts[0]->SetMarked(true);
    EXPECT_EQ(g.Marks(), ".x..xx");
    // Unmarking touches nobody else.
    g.views[2]->SetMarked(false);
    // A group may end up with no mark at all: v2 is cleared and no other view item takes over.
    EXPECT_EQ(g.Marks(), ".x...x");
    EXPECT_EQ(g.views[1]->GroupID(), static_cast<uint32>('view'));
}

TEST(GroupMenuItems, ItemOutsideAMenuMarksAlone) {
    KGroupMenuItem item('view', "v", NULL);
    // There is no menu to search for others of the group, and marking has to work without one.
    item.SetMarked(true);
    EXPECT_TRUE(item.IsMarked());
}

// Both menus use the same group ids, so the search for other items must stop at the item's own
// menu.
TEST(GroupMenuItems, SameGroupInAnotherMenuIsLeftAlone) {
    GroupedMenu a;
    GroupedMenu b;
    a.views[0]->SetMarked(true);
    b.views[1]->SetMarked(true);
    EXPECT_TRUE(a.views[0]->IsMarked());
}

// GetContentSize is protected in BMenuItem, so the test reaches it through a subclass.
class SizeProbe : public KBitmapMenuItem {
public:
    using KBitmapMenuItem::KBitmapMenuItem;
    void Size(float* w, float* h) { GetContentSize(w, h); }
};

// Gives the size of an ordinary item with the same label, against which the picture's share is
// measured.
class PlainProbe : public BMenuItem {
public:
    using BMenuItem::BMenuItem;
    void Size(float* w, float* h) { GetContentSize(w, h); }
};

TEST(BitmapMenuItems, ContentSizeMakesRoomForThePicture) {
    BMenu menu("m");
    auto* plain = new PlainProbe("Label", NULL);
    // The casts on NULL choose between the constructor that takes a message and the one that takes
    // a submenu.
    auto* small = new SizeProbe("Label", new BBitmap(BRect(0, 0, 15, 3), B_RGB32),
                                static_cast<BMessage*>(NULL));
    auto* tall = new SizeProbe("Label", new BBitmap(BRect(0, 0, 15, 39), B_RGB32),
                               static_cast<BMessage*>(NULL));
    auto* none = new SizeProbe("Label", static_cast<BBitmap*>(NULL), static_cast<BMessage*>(NULL));
    // All items go into the same menu before they are measured, so the same menu font applies to
    // each.
    menu.AddItem(plain);
    menu.AddItem(small);
    menu.AddItem(tall);
    menu.AddItem(none);
    float pw, ph, w, h;
    plain->Size(&pw, &ph);
    small->Size(&w, &h);
    // A BRect from 0 to 15 has a Width() of 15 although it covers 16 pixels. The further 5 is the
    // space between picture and label.
    EXPECT_FLOAT_EQ(w, pw + 15 + 5);
    EXPECT_FLOAT_EQ(h, ph); // the text is taller than a 3-pixel picture
    tall->Size(&w, &h);
    // The height is the larger of text and picture, and a picture from 0 to 39 has a Height() of
    // 39.
    EXPECT_FLOAT_EQ(h, 39);
    none->Size(&w, &h);
    EXPECT_FLOAT_EQ(w, pw);
    EXPECT_FLOAT_EQ(h, ph);
}

TEST(BitmapMenuItems, SetAndReleaseBitmap) {
    auto* first = new BBitmap(BRect(0, 0, 3, 3), B_RGB32);
    KBitmapMenuItem item("x", first, static_cast<BMessage*>(NULL));
    EXPECT_EQ(item.Bitmap(), first);
    item.SetBitmap(new BBitmap(BRect(0, 0, 3, 3), B_RGB32)); // deletes first
    // Release hands the bitmap to the caller, here to the unique_ptr. The item's pointer must be
    // null afterwards, or its destructor would delete the bitmap a second time.
    std::unique_ptr<BBitmap> released(item.ReleaseBitmap());
    EXPECT_NE(released, nullptr);
    EXPECT_EQ(item.Bitmap(), nullptr);
}

TEST(BitmapMenuItems, SubmenuItemKeepsTheGivenLabel) {
    // The submenu has a name of its own, "app", which must not replace the empty label.
    KBitmapMenuItem item("", NULL, new BMenu("app"));
    EXPECT_STREQ(item.Label(), "");
    ASSERT_NE(item.Submenu(), nullptr);
}

TEST(BitmapMenuItems, DrawsThePictureThenTheLabel22PixelsOn) {
    const rgb_color red = make_color(230, 0, 0);
    ShownWindow w;
    auto* bar = new BMenuBar(BRect(0, 0, 399, 30), "bar");
    auto* item = new KBitmapMenuItem("WWWW", SolidBitmap(BRect(0, 0, 15, 15), red), new BMenu("m"));
    bar->AddItem(item);
    w.Add(bar);
    BRect frame;
    // Read once the bar is in the window, so the frame is the one used for drawing.
    w.Locked([&] { frame = item->Frame(); });
    // A row item's content starts 8 pixels in and 3 down.
    const BPoint content(frame.left + 8, frame.top + 3);
    // The middle of the 16 by 16 picture, well away from its edges.
    EXPECT_TRUE(SameColor(w.PixelAt(content + BPoint(8, 8)), red));
    // Between the picture's end and the label there is only the bar.
    const rgb_color gap = w.PixelAt(content + BPoint(19, 8));
    EXPECT_FALSE(SameColor(gap, red));
    bool labelDrawn = false;
    // Looks from column 22 on for one pixel that differs from the bar, and stops at the first.
    for (float x = 22; x < 50 && !labelDrawn; x++)
        for (float y = 0; y < 16 && !labelDrawn; y++)
            labelDrawn = !SameColor(w.PixelAt(content + BPoint(x, y)), gap);
    EXPECT_TRUE(labelDrawn);
}

TEST(FontMenuItems, InvokeAddsTheFontCode) {
    ShownWindow w;
    BFont font(be_plain_font);
    font.SetSize(20);
    auto* item = new KFontMenuItem("Font", &font, new BMessage('font'));
    int32 code = 0;
    // Invoke with no message of its own sends a copy of the item's message.
    BMessage given('give');
    w.Locked([&] {
        item->SetTarget(w.Get());
        item->Invoke();
        // The code is added to the caller's own message and not to a copy, so it can be read from
        // given after the call. That message was empty, so the field is its single name.
        item->Invoke(&given);
        code = KFontMenuItem::FamilyAndStyleCode(font);
    });
    // The item's font has size 20 and differs from the plain font in nothing else, so the code
    // must not depend on the size.
    EXPECT_EQ(code, KFontMenuItem::FamilyAndStyleCode(*be_plain_font));
    int32 found = 0;
    EXPECT_EQ(given.FindInt32("font:family_and_style", &found), B_OK);
    EXPECT_EQ(found, code);
    EXPECT_EQ(given.CountNames(B_ANY_TYPE), 1);
    const auto sent = w.Messages();
    // Both calls have to arrive, in the order they were made.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].what, static_cast<uint32>('font'));
    EXPECT_EQ(sent[1].what, static_cast<uint32>('give'));
    // The item was never put into a menu, so no menu deletes it and the test has to.
    std::unique_ptr<BMenuItem> owned(item);
}

TEST(FontMenuItems, CodeTellsFamiliesApart) {
    EXPECT_NE(KFontMenuItem::FamilyAndStyleCode(*be_plain_font),
              KFontMenuItem::FamilyAndStyleCode(*be_fixed_font));
}

TEST(SkinMenus, ShowsItsGreenUnderTheItems) {
    ShownWindow w;
    auto* menu = new KSkinMenu("skin", B_ITEMS_IN_ROW);
    menu->AddItem(new BMenuItem("Item", new BMessage('item')));
    w.Add(menu);
    BRect item;
    w.Locked([&] {
        EXPECT_TRUE(SameColor(menu->ViewColor(), make_color(0, 100, 0)));
        // Makes the menu wider than its one item, leaving bare background to look at 20 pixels to
        // the right of it.
        menu->ResizeTo(200, 30);
        item = menu->ItemAt(0)->Frame();
    });
    const rgb_color green = make_color(0, 100, 0);
    EXPECT_TRUE(SameColor(w.PixelAt(BPoint(item.right + 20, 10)), green));
    // The skin's green has to differ from the system's menu colour, or the check above could pass
    // with an ordinary menu.
    EXPECT_FALSE(
        SameColor(w.PixelAt(BPoint(item.right + 20, 10)), ui_color(B_MENU_BACKGROUND_COLOR)));
}

} // namespace
