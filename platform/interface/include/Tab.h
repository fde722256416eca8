// BTab: one tab of a BTabView, with its label and the view it shows.
//
// The tab owns its view. While the tab is selected the view is a child of
// the tab view's container; otherwise it belongs to no window. Drawing goes
// through the virtual DrawTab/DrawLabel/DrawFocusMark so that a subclass can
// give its tabs another shape.
#pragma once

#include <Archivable.h>
#include <Rect.h>

#include <string>

class BView;

enum tab_position {
    B_TAB_FIRST = 999,
    B_TAB_FRONT,
    B_TAB_ANY,
};

class BTab : public BArchivable {
public:
    // Takes the view (may be NULL); the label is the view's name.
    explicit BTab(BView* tabView = NULL);
    explicit BTab(BMessage* archive);
    ~BTab() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    const char* Label() const;
    virtual void SetLabel(const char* label);

    bool IsSelected() const;
    // Puts the view into owner (the tab view's container) and shows it.
    virtual void Select(BView* owner);
    // Takes the view out of its parent again.
    virtual void Deselect();

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    void MakeFocus(bool inFocus = true);
    bool IsFocus() const;

    // Takes the view, deleting the previous one.
    virtual void SetView(BView* view);
    // The tab's view (owned by the tab), or NULL.
    BView* View() const;

    virtual void DrawFocusMark(BView* owner, BRect frame);
    virtual void DrawLabel(BView* owner, BRect frame);
    virtual void DrawTab(BView* owner, BRect frame, tab_position position, bool full = true);

    BTab(const BTab&) = delete;
    BTab& operator=(const BTab&) = delete;

private:
    std::string fLabel;
    BView* fView; // owned
    bool fSelected;
    bool fEnabled;
    bool fFocus;
    bool fLabelFromView; // the label follows the view's name until set
};
