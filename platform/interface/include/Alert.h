// BAlert: a small modal window with an icon, a message and up to three
// buttons, which tells its caller which button was pressed.
//
// The alert deletes itself once it is answered. Go() waits for the answer;
// called from a window thread it keeps that window drawing while it waits
// (the window does not handle input meanwhile, like the platform's modal
// alerts). Go(BInvoker*) returns at once and later sends the invoker's
// message with "which" (int32, the button's index). Headless tests answer
// alerts through the hook of <private/interface/AlertTesting.h> before any
// window is shown.
#pragma once

#include <Window.h>

#include <memory>
#include <string>
#include <vector>

class BButton;
class BInvoker;
class BMessage;
class BTextView;

namespace BPrivate {
struct AlertWait;
}

enum alert_type {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT,
    B_IDEA_ALERT,
    B_WARNING_ALERT,
    B_STOP_ALERT,
};

enum button_spacing {
    // Equal gaps between the buttons, all on the right.
    B_EVEN_SPACING = 0,
    // The first button stands apart at the left (a "cancel" kind of choice).
    B_OFFSET_SPACING,
};

// How wide the buttons of an alert or the tabs of a tab view are.
enum button_width {
    // A fixed width, widened only for a label that does not fit.
    B_WIDTH_AS_USUAL = 0,
    // Each as wide as its own label needs.
    B_WIDTH_FROM_LABEL,
    // All as wide as the widest label needs.
    B_WIDTH_FROM_WIDEST,
};

class BAlert : public BWindow {
public:
    // button0 is required; the last button given is the default (Enter).
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = NULL,
           const char* button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    BAlert(const char* title, const char* text, const char* button0, const char* button1,
           const char* button2, button_width width, button_spacing spacing,
           alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Pressing `key` (a byte such as B_ESCAPE or B_ENTER, or a letter)
    // presses the button at index.
    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;

    // Shows the alert and waits; answers the index of the button pressed,
    // or -1 when the alert went away unanswered. The alert is deleted.
    int32 Go();
    // Shows the alert and returns; the invoker (taken, may be NULL) is
    // invoked with "which" when a button is pressed. B_OK, or an error when
    // the alert cannot be shown (the alert is deleted then too).
    status_t Go(BInvoker* invoker);

    // The button at index (owned by the alert), or NULL.
    BButton* ButtonAt(int32 index) const;
    int32 CountButtons() const;
    // The text, as given.
    const char* Text() const;
    // The view showing the text (owned by the alert): selectable, not editable.
    BTextView* TextView() const;
    alert_type Type() const;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void FrameResized(float width, float height) override;

private:
    void InitAlert(const char* text, const char* const labels[3], button_width width,
                   button_spacing spacing, alert_type type);
    void Layout();
    // Records the answer, tells the waiter or the invoker, and quits.
    void Answer(int32 index);
    // Gives the testing hook its chance; true when it answered.
    bool AskHook(int32* index);
    void DeleteUnshown();
    void ShowFromHere();

    std::string fText;
    alert_type fType;
    button_width fButtonWidth;
    button_spacing fSpacing;
    std::vector<BButton*> fButtons; // owned by the window's view tree
    std::vector<char> fShortcuts;   // one per button, 0 for none
    BView* fBackground;             // owned by the window's view tree
    BTextView* fTextView;           // owned by the window's view tree
    std::unique_ptr<BInvoker> fInvoker;
    std::shared_ptr<BPrivate::AlertWait> fWait; // shared with a waiting Go()
    bool fAnswered;
};
