// KPaneInfoView: the status strip of a list or thumbnail pane.
//
// It shows the view-mode icon, the item count and opens a pop-up of pane
// options. It handles none of the options itself: their commands are
// targeted at the strip and so travel up its parent views until the pane
// that knows them (the switchable pane) receives them.
#pragma once

#include <View.h>

#include <memory>
#include <string>

class BBitmap;
class BMenu;
class BMenuItem;
class BPopUpMenu;

class KPaneInfoView : public BView {
public:
    // Moves every item of options (when given) into the option menu; the
    // given menu is left empty and stays the caller's.
    KPaneInfoView(BRect frame, const char* name, BMenu* options);
    ~KPaneInfoView() override;

    // B_OK when the resources hold a 32x32 8-bit 'ICON' of that name; else
    // B_ERROR and no mode icon.
    status_t SetViewModeIcon(const char* name);
    bool HasViewModeIcon() const { return fIcon != nullptr; }

    // "no items", "1 item", "<n> items".
    void SetContents(int32 count);
    void AddContents(int32 count);
    int32 Contents() const { return fCount; }
    // Shown until the next SetContents.
    void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }

    // The option menu takes the item or submenu.
    void AddItem(BMenuItem* item);
    void AddItem(BMenu* menu);
    // With ifNeeded, nothing in an empty menu or after a separator.
    void AddSeparatorItem(bool ifNeeded);
    // Replaces (and deletes) the option menu; takes the new one.
    void SetPopUpMenu(BPopUpMenu* menu);
    BPopUpMenu* OptionMenu() const { return fMenu.get(); }

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;

private:
    static std::unique_ptr<BPopUpMenu> NewOptionMenu();

    std::string fLabel;
    int32 fCount;
    std::unique_ptr<BPopUpMenu> fMenu;
    std::unique_ptr<BBitmap> fIcon;
};
