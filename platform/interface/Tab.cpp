/*
 * Holds one tab: its label, its state flags and the page view that belongs to it. Selecting the
 * tab puts the page into a container view and deselecting takes it out again, while the tab keeps
 * owning the page in both cases. The drawing methods paint the tab onto the owner view they are
 * given, with DrawTab calling DrawLabel and, when needed, DrawFocusMark.
 */
#include <Tab.h>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <View.h>

#include <cmath>

BTab::BTab(BView* tabView)
    : fView(tabView), fSelected(false), fEnabled(true), fFocus(false), fLabelFromView(true) {
    // The label follows the page's name until SetLabel is called; fLabelFromView records which of
    // the two applies.
    if (fView != NULL && fView->Name() != NULL)
        fLabel = fView->Name();
}

BTab::BTab(BMessage* archive)
    : BArchivable(archive), fView(NULL), fSelected(false), fEnabled(true), fFocus(false),
      fLabelFromView(true) {
    const char* label = NULL;
    if (archive != NULL && archive->FindString("_label", &label) == B_OK && label != NULL) {
        fLabel = label;
        // A label from the archive counts as set by hand, so a later SetView does not replace it
        // with the view's name.
        fLabelFromView = false;
    }
    bool disabled = false;
    if (archive != NULL && archive->FindBool("_disable", &disabled) == B_OK)
        fEnabled = !disabled;
}

BTab::~BTab() {
    if (fView != NULL) {
        // The page has to leave its parent before it is deleted, or the parent would keep a
        // pointer to a dead child.
        if (fView->Parent() != NULL || fView->Window() != NULL)
            fView->RemoveSelf();
        delete fView;
    }
}

BArchivable* BTab::Instantiate(BMessage* archive) {
    return validate_instantiation(archive, "BTab") ? new BTab(archive) : NULL;
}

status_t BTab::Archive(BMessage* archive, bool deep) const {
    status_t status = BArchivable::Archive(archive, deep);
    // Only what differs from the defaults is written. The page is not added here, and the archive
    // constructor starts without one.
    if (status == B_OK && !fLabel.empty())
        status = archive->AddString("_label", fLabel.c_str());
    if (status == B_OK && !fEnabled)
        status = archive->AddBool("_disable", true);
    return status;
}

const char* BTab::Label() const {
    return fLabel.c_str();
}

void BTab::SetLabel(const char* label) {
    fLabel = label != NULL ? label : "";
    fLabelFromView = false;
    // The selected page sits in the container, so two levels up is the view that draws the tabs
    // and must show the new label.
    if (fView != NULL && fView->Parent() != NULL && fView->Parent()->Parent() != NULL)
        fView->Parent()->Parent()->Invalidate();
}

bool BTab::IsSelected() const {
    return fSelected;
}

// The flag is set even without a page or an owner. A page that hangs elsewhere is removed first,
// since a view can have only one parent; one already in the owner is left alone.
void BTab::Select(BView* owner) {
    fSelected = true;
    if (fView == NULL || owner == NULL)
        return;
    if (fView->Parent() != owner) {
        if (fView->Parent() != NULL || fView->Window() != NULL)
            fView->RemoveSelf();
        owner->AddChild(fView);
    }
}

void BTab::Deselect() {
    fSelected = false;
    if (fView != NULL && (fView->Parent() != NULL || fView->Window() != NULL))
        fView->RemoveSelf();
}

void BTab::SetEnabled(bool enabled) {
    fEnabled = enabled;
}

bool BTab::IsEnabled() const {
    return fEnabled;
}

void BTab::MakeFocus(bool inFocus) {
    fFocus = inFocus;
}

bool BTab::IsFocus() const {
    return fFocus;
}

void BTab::SetView(BView* view) {
    if (view == fView)
        return;
    // Selection and container must be read before the old page goes, because its parent can be
    // asked for only while it exists. The old page is deleted, so callers must not use it
    // afterwards.
    const bool selected = fSelected;
    BView* owner = fView != NULL ? fView->Parent() : NULL;
    if (fView != NULL) {
        if (fView->Parent() != NULL || fView->Window() != NULL)
            fView->RemoveSelf();
        delete fView;
    }
    fView = view;
    if (fLabelFromView)
        fLabel = fView != NULL && fView->Name() != NULL ? fView->Name() : "";
    if (selected && owner != NULL)
        Select(owner);
}

BView* BTab::View() const {
    return fView;
}

void BTab::DrawFocusMark(BView* owner, BRect frame) {
    const float width = owner->StringWidth(Label());
    font_height height;
    owner->GetFontHeight(&height);
    const float middle = (frame.left + frame.right) / 2;
    // The same baseline as in DrawLabel, moved down 2 pixels so that the line underlines the text.
    const float baseline =
        std::floor((frame.top + frame.bottom + height.ascent - height.descent) / 2) + 2;
    owner->SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    owner->StrokeLine(BPoint(middle - width / 2, baseline), BPoint(middle + width / 2, baseline));
}

void BTab::DrawLabel(BView* owner, BRect frame) {
    const float width = owner->StringWidth(Label());
    font_height height;
    owner->GetFontHeight(&height);
    const float x = std::floor((frame.left + frame.right - width) / 2);
    // Centres the text between top and bottom. For a frame from 0 to 23 with ascent 10 and descent
    // 3 the baseline is (23 + 7) / 2 = 15.
    const float y = std::floor((frame.top + frame.bottom + height.ascent - height.descent) / 2);
    rgb_color text = ui_color(B_PANEL_TEXT_COLOR);
    if (!fEnabled)
        text = tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DISABLED_LABEL_TINT);
    owner->SetHighColor(text);
    owner->DrawString(Label(), BPoint(x, y));
}

void BTab::DrawTab(BView* owner, BRect frame, tab_position position, bool full) {
    // Saves the owner's colours, which the steps below change; PopState brings them back.
    owner->PushState();
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
    const rgb_color dark = tint_color(panel, B_DARKEN_3_TINT);
    const bool front = position == B_TAB_FRONT;
    // Tabs behind the front one sit a little lower and darker.
    BRect body = frame;
    if (!front)
        body.top += 2;
    const rgb_color fill = front ? panel : tint_color(panel, B_DARKEN_1_TINT);
    owner->SetHighColor(fill);
    owner->FillRect(BRect(body.left + 1, body.top + 1, body.right - 1, body.bottom));
    owner->SetLowColor(fill);
    owner->BeginLineArray(5);
    owner->AddLine(BPoint(body.left, body.bottom), BPoint(body.left, body.top + 2), light);
    owner->AddLine(BPoint(body.left + 1, body.top + 1), BPoint(body.left + 1, body.top + 1), light);
    owner->AddLine(BPoint(body.left + 2, body.top), BPoint(body.right - 2, body.top), light);
    // BTabView::DrawTabs passes false for the tab just left of the front one, whose right edge is
    // then left out next to the front tab's own left edge.
    if (full || front) {
        owner->AddLine(BPoint(body.right - 1, body.top + 1), BPoint(body.right - 1, body.top + 1),
                       shadow);
        owner->AddLine(BPoint(body.right, body.top + 2), BPoint(body.right, body.bottom), dark);
    }
    owner->EndLineArray();
    DrawLabel(owner, body);
    // The mark needs both flags: the tab remembers its focus while the owner view has lost its
    // own.
    if (fFocus && owner->IsFocus())
        DrawFocusMark(owner, body);
    owner->PopState();
}
