// BListItem: one row of a BListView, drawn by itself.
//
// Besides its own state (height, selection, enabled, outline level,
// expanded) an item carries the bookkeeping its list keeps about it: its
// index and top in the visible list and, for an outline list, its parent,
// its children and the size of its subtree. Keeping these in the item is what
// lets the lists answer IndexOf, Superitem, CountItemsUnder and ItemUnderAt
// without walking the list; only the list views write them.
#pragma once

#include <Archivable.h>
#include <SupportDefs.h>

#include <vector>

class BFont;
class BMessage;
class BView;
class BRect;
class BListView;
class BOutlineListView;

class BListItem : public BArchivable {
public:
    explicit BListItem(uint32 outlineLevel = 0, bool expanded = true);
    explicit BListItem(BMessage* archive);
    ~BListItem() override;

    status_t Archive(BMessage* archive, bool deep = true) const override;

    float Height() const { return fHeight; }
    float Width() const { return fWidth; }
    void SetHeight(float height) { fHeight = height; }
    void SetWidth(float width) { fWidth = width; }
    bool IsSelected() const { return fSelected; }
    // Only the list changes the selection shown; these set the flag alone.
    void Select() { fSelected = true; }
    void Deselect() { fSelected = false; }
    virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }
    // Outline lists show or hide the subitems; for a plain list it is a flag.
    void SetExpanded(bool expanded) { fExpanded = expanded; }
    bool IsExpanded() const { return fExpanded; }
    uint32 OutlineLevel() const { return fLevel; }
    void SetOutlineLevel(uint32 level) { fLevel = level; }

    // Draws the item into frame of owner; complete means the background must
    // be painted too (otherwise only what differs from an unselected row).
    virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
    // Called when the item joins a list and when the list's font changes:
    // the default sets the height from the font and the width from owner.
    virtual void Update(BView* owner, const BFont* font);

private:
    friend class BListView;
    friend class BOutlineListView;

    float fHeight;
    float fWidth;
    uint32 fLevel;
    bool fSelected;
    bool fEnabled;
    bool fExpanded;

    // Kept by the list views (see the class comment).
    int32 fVisibleIndex = -1;                 // valid only when the list says so
    float fTop = 0;                           // top of the row in the list's coordinates
    int32 fFullIndex = -1;                    // outline lists: index in the full list
    const BOutlineListView* fOwner = nullptr; // outline lists: the list holding the item
    BListItem* fParent = nullptr;             // outline lists: borrowed, the superitem
    std::vector<BListItem*> fChildren;        // outline lists: borrowed, direct subitems
    int32 fIndexInParent = -1;                // outline lists: index in the parent's fChildren
    int32 fDescendants = 0;                   // outline lists: size of the subtree below
};
