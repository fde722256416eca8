// KFontMenuItem: a menu item that shows its label in the font it offers and,
// when invoked, tells which font that is.
//
// The item keeps its own copy of the font. The message it sends carries
// int32 "font:family_and_style", a code computed from the family and style
// names (stable for a run and between runs; not a font-server id).
#pragma once

#include <Font.h>
#include <MenuItem.h>

class KFontMenuItem : public BMenuItem {
public:
    // font is copied (NULL: the plain font). Takes the message.
    KFontMenuItem(const char* label, const BFont* font, BMessage* message);
    ~KFontMenuItem() override;

    const BFont& ItemFont() const { return fFont; }
    // The code "font:family_and_style" carries for font.
    static int32 FamilyAndStyleCode(const BFont& font);

    // Adds "font:family_and_style" to message, or to a copy of the item's
    // message when message is NULL.
    status_t Invoke(BMessage* message = NULL) override;

protected:
    void GetContentSize(float* width, float* height) override;
    void DrawContent() override;

private:
    BFont fFont;
    font_height fHeight;
};
