// BTabView: a row of tabs over a framed area that shows the selected tab's
// view.
//
// The tabs are drawn by DrawTabs (which calls each tab's DrawTab) and the
// frame by DrawBox; both, and TabFrame, are virtual so a subclass can move
// and reshape the tabs: hit-testing and drawing both go through TabFrame.
// The views of the tabs live in a container view under the tab row, and
// only the selected one is attached.
#pragma once

#include <Alert.h>
#include <Tab.h>
#include <View.h>

#include <vector>

class BTabView : public BView {
public:
    BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
             uint32 resizingMode = B_FOLLOW_ALL,
             uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                            B_FRAME_EVENTS | B_NAVIGABLE);
    // Deletes the tabs and their views.
    ~BTabView() override;

    void AttachedToWindow() override;
    void AllAttached() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void FrameResized(float width, float height) override;
    void GetPreferredSize(float* width, float* height) override;

    // Selects the tab at index (out of range or disabled: nothing happens).
    virtual void Select(int32 index);
    int32 Selection() const;

    virtual void SetFocusTab(int32 index, bool focused);
    int32 FocusTab() const;

    // Draws every tab and answers the selected tab's frame.
    virtual BRect DrawTabs();
    // Draws the frame around the container, open under the selected tab.
    virtual void DrawBox(BRect selectedTabFrame);
    // Where tab index is drawn, in the view's coordinates.
    virtual BRect TabFrame(int32 index) const;

    void SetTabWidth(button_width width);
    button_width TabWidth() const;
    void SetTabHeight(float height);
    float TabHeight() const;

    // The view the selected tab's view is put in (owned by this view).
    BView* ContainerView() const;

    // Takes the view and the tab (a new BTab when NULL).
    virtual void AddTab(BView* target, BTab* tab = NULL);
    // Hands the tab back to the caller (with its view, detached), or NULL.
    virtual BTab* RemoveTab(int32 index);
    // The tab at index (owned by the tab view), or NULL.
    virtual BTab* TabAt(int32 index) const;
    int32 CountTabs() const;
    BView* ViewForTab(int32 index) const;

private:
    BRect ContainerFrame() const;
    float LabelWidth(int32 index) const;

    std::vector<BTab*> fTabs; // owned
    BView* fContainer;        // owned by the view tree
    button_width fTabWidth;
    float fTabHeight;
    int32 fSelection;
    int32 fFocus;
};
