/*
 * A menu item that shows its label in a font of its own and adds a code for that font's family and
 * style to the message it sends. The font's height is measured once in the constructor and serves
 * both the item's size and its baseline.
 */
#include "FontMenuItem.h"

#include <Menu.h>
#include <Message.h>

#include <cmath>
#include <cstring>

namespace {

// Room after the label, for the menu's own padding.
constexpr float kExtraWidth = 15;

} // namespace

KFontMenuItem::KFontMenuItem(const char* label, const BFont* font, BMessage* message)
    : BMenuItem(label, message), fFont(font != NULL ? *font : *be_plain_font) {
    fFont.GetHeight(&fHeight);
}

KFontMenuItem::~KFontMenuItem() = default;

int32 KFontMenuItem::FamilyAndStyleCode(const BFont& font) {
    // FNV-1a over "family\0style": the same font always gets the same code.
    uint32 hash = 2166136261u;
    auto mix = [&hash](const char* text) {
        for (const char* at = text; *at != 0; ++at) {
            hash ^= static_cast<uint8>(*at);
            hash *= 16777619u;
        }
        // Stands for the zero byte that ends a name: the xor changes nothing, but the
        // multiplication makes the boundary count, so "ab" with "c" is hashed as other bytes than
        // "a" with "bc".
        hash ^= 0;
        hash *= 16777619u;
    };
    mix(font.FamilyName());
    mix(font.StyleName());
    return static_cast<int32>(hash);
}

status_t KFontMenuItem::Invoke(BMessage* message) {
    if (message != NULL) {
        // Removed first so that a message used again carries one code, not a growing list.
        message->RemoveName("font:family_and_style");
        message->AddInt32("font:family_and_style", FamilyAndStyleCode(fFont));
        return BMenuItem::Invoke(message);
    }
    // Works on a copy to leave the item's own message unchanged; an item without one still sends
    // the code.
    BMessage copy;
    if (Message() != NULL)
        copy = *Message();
    copy.RemoveName("font:family_and_style");
    copy.AddInt32("font:family_and_style", FamilyAndStyleCode(fFont));
    return BMenuItem::Invoke(&copy);
}

void KFontMenuItem::GetContentSize(float* width, float* height) {
    if (width != NULL)
        *width = fFont.StringWidth(Label() != NULL ? Label() : "") + kExtraWidth;
    if (height != NULL)
        *height = std::ceil(fHeight.ascent + fHeight.descent + fHeight.leading);
}

void KFontMenuItem::DrawContent() {
    BMenu* menu = Menu();
    if (menu == NULL)
        return;
    // The items of a menu draw into the same view, so its font must be put back for the next one.
    BFont saved;
    menu->GetFont(&saved);
    menu->SetFont(&fFont, B_FONT_ALL);
    // DrawString wants the baseline, so the ascent is added to the item's top.
    const BPoint at = ContentLocation();
    menu->DrawString(Label() != NULL ? Label() : "", BPoint(at.x, at.y + fHeight.ascent + 2));
    menu->SetFont(&saved, B_FONT_ALL);
}
