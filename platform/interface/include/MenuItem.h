// BMenuItem: one entry of a menu (label, message, shortcut, mark, submenu).
//
// An item is an invoker; its frame is laid out by the menu that holds it.
// Custom items override GetContentSize and DrawContent; Draw sets the menu's
// pen at the baseline of ContentLocation before DrawContent draws the label
// from there, so a subclass may draw at ContentLocation and move the pen on.
#pragma once

#include <Invoker.h>
#include <Rect.h>

#include <string>

class BMenu;
class BMenuBar;
namespace BPrivate {
class MenuTracker;
}

class BMenuItem : public BInvoker {
public:
    // Takes the message.
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // Takes the submenu and the message; the label is the submenu's name.
    explicit BMenuItem(BMenu* submenu, BMessage* message = NULL);
    ~BMenuItem() override;

    virtual void SetLabel(const char* label);
    const char* Label() const;
    virtual void SetEnabled(bool enabled);
    // False as well when the menu holding it is disabled.
    bool IsEnabled() const;
    virtual void SetMarked(bool marked);
    bool IsMarked() const;
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = NULL) const;
    // The modifiers and the key as drawn ("Ctrl+Shift+N"): the arrow keys as
    // arrow glyphs, the other special keys by name ("Ctrl+Enter").
    std::string ShortcutText() const;

    BMenu* Submenu() const;
    // The menu holding the item, or NULL.
    BMenu* Menu() const;
    // In the menu's coordinates.
    BRect Frame() const;
    bool IsSelected() const;

    status_t Invoke(BMessage* message = NULL) override;

protected:
    virtual void GetContentSize(float* width, float* height);
    virtual void DrawContent();
    virtual void Draw();
    virtual void Highlight(bool on);
    // Left-top of the content area, in the menu's coordinates.
    BPoint ContentLocation() const;

private:
    friend class BMenu;
    friend class BMenuBar;
    friend class BPrivate::MenuTracker;

    void Select(bool selected);

    std::string fLabel;
    char fShortcut;
    uint32 fModifiers;
    bool fMarked;
    bool fEnabled;
    bool fSelected;
    BMenu* fSubmenu; // owned, or NULL
    BMenu* fSuper;   // borrowed; the menu holding the item
    BRect fFrame;
};
