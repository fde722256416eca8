// BMenuField: a label and a pop-up button that shows the marked item.
//
// The button is a one-item menu bar (MenuBar()) whose item holds the menu;
// the item's label follows the marked item when the menu takes its label
// from it. The divider is the label's width, from the view's left edge.
#pragma once

#include <View.h>

#include <string>

class BMenu;
class BMenuBar;
class BMenuItem;

class BMenuField : public BView {
public:
    // Takes the menu.
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    BMenu* Menu() const;
    BMenuBar* MenuBar() const;
    // The bar's item, whose label shows the choice.
    BMenuItem* MenuItem() const;

    virtual void SetLabel(const char* label);
    const char* Label() const;
    virtual void SetDivider(float divider);
    float Divider() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;
    void GetPreferredSize(float* width, float* height) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;

private:
    void InitData(const char* label, BMenu* menu, bool fixedSize);
    void PlaceBar();

    std::string fLabel;
    float fDivider;
    bool fFixedSize;
    bool fEnabled;
    BMenu* fMenu;   // owned through the bar's item
    BMenuBar* fBar; // a child view
};
