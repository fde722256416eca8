/*
 * Builds a modal alert window with an icon strip, wrapped text and up to three buttons, and hands
 * back the index of the button chosen. The constructors fill it through InitAlert(), which ends in
 * Layout(); either Go() then shows it or, if an installed answerer supplies a valid index, deletes
 * it unshown. Clicks and keys both reach Answer() as a button message, and Answer() informs the
 * invoker or wakes the waiting thread, then quits the window. Go() must be the caller's last use
 * of the object, because the window deletes itself once answered.
 */
#include <Alert.h>

#include <AppDefs.h>
#include <Button.h>
#include <Font.h>
#include <Invoker.h>
#include <Message.h>
#include <OS.h>
#include <Screen.h>
#include <TextView.h>
#include <View.h>
#include <private/interface/AlertTesting.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace BPrivate {

// What a synchronous Go() waits on; it outlives the alert, which is deleted
// on its own thread as soon as it is answered.
struct AlertWait {
    // -1 is no semaphore id; ~BAlert() releases only ids from 0 up.
    sem_id sem = -1;
    // Index of the pressed button, or -1 if the alert went away without one.
    int32 which = -1;
};

namespace {

// Guards sAnswerer, which one thread may replace while alerts on other threads read it.
std::mutex sAnswererLock;
AlertAnswerer sAnswerer;

} // namespace

// Swaps in a new answerer under the lock and returns the old one, so a caller can put it back
// later. With an empty answerer AskHook() declines and alerts appear on screen.
AlertAnswerer set_alert_answerer(AlertAnswerer answerer) {
    std::lock_guard<std::mutex> guard(sAnswererLock);
    AlertAnswerer previous = std::move(sAnswerer);
    sAnswerer = std::move(answerer);
    return previous;
}

} // namespace BPrivate

namespace {

constexpr uint32 kButtonPressed = 'ALbp';
constexpr float kMargin = 10.0f;
constexpr float kIconSize = 32.0f;
// The icon covers x 18 to 49 and so overlaps the 30-pixel strip by 12 pixels.
constexpr float kIconLeft = 18.0f;
constexpr float kStripWidth = 30.0f;
constexpr float kUsualButtonWidth = 75.0f;
// Beside an icon the text starts at x = 60, so with the right margin of 10 the window is at least
// 60 + 240 + 10 = 310 wide.
constexpr float kMinTextWidth = 240.0f;
constexpr float kMaxTextWidth = 420.0f;

// Splits text into lines no wider than width (breaking at spaces, or inside
// a word too long for a line on its own); newlines always break.
std::vector<std::string> WrapText(const BFont& font, const std::string& text, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= allows one more pass when start equals the size, so empty text gives one empty line,
    // and "a\n" gives "a" and an empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t pos = 0;
        while (pos < paragraph.size()) {
            size_t next = paragraph.find(' ', pos);
            if (next == std::string::npos)
                next = paragraph.size();
            std::string word = paragraph.substr(pos, next - pos);
            // Each word is first tried on the pending line, which is closed only if the joined
            // text is too wide. If seven characters fit, "one two six" becomes "one two" and
            // "six".
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && font.StringWidth(candidate.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else
                line = candidate;
            // A single word wider than the line is cut at character bounds.
            while (font.StringWidth(line.c_str()) > width && line.size() > 1) {
                // Starts one byte short of the whole, which is known to be too wide, and shrinks
                // until the piece fits. It stops at one byte, so each pass takes something off the
                // line and the loop ends.
                size_t cut = line.size() - 1;
                while (cut > 1 && font.StringWidth(line.c_str(), static_cast<int32>(cut)) > width)
                    --cut;
                // In UTF-8 a byte of the form 10xxxxxx continues a character, so a cut just before
                // one would split it; the cut moves left towards the lead byte.
                while (cut > 1 && (static_cast<uint8>(line[cut]) & 0xc0) == 0x80)
                    --cut; // stay on a UTF-8 character boundary
                lines.push_back(line.substr(0, cut));
                line = line.substr(cut);
            }
            // Steps over the space itself; the joining above puts one back if the next word stays
            // on this line.
            pos = next + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The alert's background: the darker strip, the icon and the wrapped text.
class AlertBackground : public BView {
public:
    // Follows the window on all sides and redraws in full on a resize, since Layout() changes the
    // window's size after this view is attached and the strip must reach the new bottom edge.
    AlertBackground(BRect frame, alert_type type)
        : BView(frame, "alert background", B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE),
          fType(type) {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        SetLowColor(ViewColor());
    }

    // Left edge of the text: 10 without an icon, otherwise 18 + 32 + 10 = 60. Layout() places the
    // text by it, so it has to agree with where Draw() puts the icon.
    float TextLeft() const {
        return fType == B_EMPTY_ALERT ? kMargin : kIconLeft + kIconSize + kMargin;
    }

    void Draw(BRect) override {
        const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
        if (fType != B_EMPTY_ALERT) {
            BRect strip = Bounds();
            // BRect edges are inclusive, so a strip 30 pixels wide ends at x = 29.
            strip.right = kStripWidth - 1;
            SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
            FillRect(strip);
            DrawIcon(BRect(kIconLeft, 6, kIconLeft + kIconSize - 1, 6 + kIconSize - 1));
        }
    }

private:
    // Draws the icon from plain shapes around the centre of r. For the rectangle Draw() passes, 18
    // to 49 by 6 to 37, the centre is (33.5, 21.5), so a disc of radius 15 stays half a pixel
    // inside the edges.
    void DrawIcon(BRect r) {
        const BPoint center((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const rgb_color white = make_color(255, 255, 255);
        const rgb_color dark = make_color(0, 0, 0);
        switch (fType) {
        case B_INFO_ALERT:
        case B_IDEA_ALERT: {
            // Both types share the outlined disc and differ in its colour and in the sign drawn on
            // it.
            const bool idea = fType == B_IDEA_ALERT;
            SetHighColor(idea ? make_color(255, 220, 60) : make_color(60, 110, 210));
            FillEllipse(center, 15, 15);
            SetHighColor(dark);
            StrokeEllipse(center, 15, 15);
            SetHighColor(idea ? dark : white);
            if (idea) {
                // A bulb: a small screwed base under the glass.
                FillRect(BRect(center.x - 4, r.bottom - 6, center.x + 4, r.bottom - 2));
                StrokeLine(BPoint(center.x - 3, center.y - 6), BPoint(center.x, center.y + 4));
                StrokeLine(BPoint(center.x + 3, center.y - 6), BPoint(center.x, center.y + 4));
            } else {
                // The letter i: a dot above a stem.
                FillEllipse(BPoint(center.x, center.y - 8), 2.5f, 2.5f);
                FillRect(BRect(center.x - 2, center.y - 3, center.x + 2, center.y + 9));
            }
            break;
        }
        case B_WARNING_ALERT: {
            SetHighColor(make_color(255, 203, 0));
            FillTriangle(BPoint(center.x, r.top), BPoint(r.right, r.bottom),
                         BPoint(r.left, r.bottom));
            SetHighColor(dark);
            StrokeTriangle(BPoint(center.x, r.top), BPoint(r.right, r.bottom),
                           BPoint(r.left, r.bottom));
            // The exclamation mark, a bar with a dot below. With r from y 6 to 37, the bar runs
            // from 15 to 28 and the dot from 31 to 34.
            FillRect(BRect(center.x - 1.5f, r.top + 9, center.x + 1.5f, r.bottom - 9));
            FillRect(BRect(center.x - 1.5f, r.bottom - 6, center.x + 1.5f, r.bottom - 3));
            break;
        }
        case B_STOP_ALERT: {
            SetHighColor(make_color(220, 30, 30));
            FillEllipse(center, 15, 15);
            SetHighColor(dark);
            StrokeEllipse(center, 15, 15);
            SetHighColor(white);
            FillRect(BRect(center.x - 10, center.y - 3, center.x + 10, center.y + 3));
            break;
        }
        case B_EMPTY_ALERT:
            break;
        }
    }

    alert_type fType;
};

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BAlert(title, text, button0, button1, button2, width, B_EVEN_SPACING, type) {}

// The frame given here is provisional, as Layout() sizes and centres the window before the
// constructor returns. The window is not closable, so the user leaves it through a button or a key
// that invokes one.
BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, button_spacing spacing, alert_type type)
    : BWindow(BRect(100, 100, 409, 199), title != NULL ? title : "", B_MODAL_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL,
              B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fType(type), fButtonWidth(width), fSpacing(spacing), fBackground(NULL), fTextView(NULL),
      fAnswered(false) {
    const char* labels[3] = {button0, button1, button2};
    InitAlert(text, labels, width, spacing, type);
}

// Answer() and DeleteUnshown() set fAnswered before quitting, so an answered alert does not
// release the semaphore a second time here.
BAlert::~BAlert() {
    // Gone unanswered (quit from elsewhere): a waiter must not wait forever.
    if (!fAnswered && fWait != NULL && fWait->sem >= 0) {
        fWait->which = -1;
        release_sem(fWait->sem);
    }
}

// Builds the views and buttons, then lays them out. Layout() has to come last: it measures the
// text and the buttons created here and relies on there being at least one button.
void BAlert::InitAlert(const char* text, const char* const labels[3], button_width width,
                       button_spacing spacing, alert_type type) {
    fText = text != NULL ? text : "";
    fButtonWidth = width;
    fSpacing = spacing;
    fType = type;
    fBackground = new AlertBackground(Bounds(), type);
    AddChild(fBackground);
    // The frame and text rectangle are placeholders until Layout() knows the column width.
    fTextView =
        new BTextView(BRect(0, 0, 99, 19), "_tv_", BRect(0, 0, 99, 19), B_FOLLOW_NONE, B_WILL_DRAW);
    fTextView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fTextView->SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fTextView->MakeEditable(false);
    fTextView->MakeSelectable(true);
    fTextView->SetWordWrap(true);
    fBackground->AddChild(fTextView);
    for (int32 i = 0; i < 3; i++) {
        // Buttons after a missing one are left out, as the count says.
        if (labels[i] == NULL)
            break;
        BMessage* message = new BMessage(kButtonPressed);
        // MessageReceived() reads this index back to learn which button was pressed.
        message->AddInt32("index", i);
        BButton* button =
            new BButton(BRect(0, 0, 74, 23), labels[i], labels[i], message, B_FOLLOW_NONE);
        button->SetTarget(this);
        fBackground->AddChild(button);
        fButtons.push_back(button);
        // Holds one entry per button, 0 meaning no shortcut. Both vectors must grow together,
        // because the shortcut code checks an index against the button count only.
        fShortcuts.push_back(0);
    }
    if (fButtons.empty()) {
        // Never without a way out.
        BMessage* message = new BMessage(kButtonPressed);
        message->AddInt32("index", 0);
        BButton* button = new BButton(BRect(0, 0, 74, 23), "OK", "OK", message, B_FOLLOW_NONE);
        button->SetTarget(this);
        fBackground->AddChild(button);
        fButtons.push_back(button);
        fShortcuts.push_back(0);
    }
    // The last button is the default; DispatchMessage() gives Enter to the same one.
    fButtons.back()->MakeDefault(true);
    Layout();
}

// Works in a fixed order, since each step needs the one before: button row, text width, text
// height, window size, then positions. The row comes first because it can widen the text column.
void BAlert::Layout() {
    AlertBackground* background = static_cast<AlertBackground*>(fBackground);
    BFont font;
    background->GetFont(&font);
    font_height fh;
    font.GetHeight(&fh);
    const float lineHeight = std::ceil(fh.ascent + fh.descent + fh.leading);

    // Button sizes first: the row of buttons may widen the window.
    std::vector<float> widths;
    float buttonHeight = 0;
    float widest = 0;
    for (BButton* button : fButtons) {
        float w = 0, h = 0;
        button->GetPreferredSize(&w, &h);
        widths.push_back(w);
        widest = std::max(widest, w);
        buttonHeight = std::max(buttonHeight, h);
    }
    // B_WIDTH_FROM_WIDEST gives the buttons one common width, B_WIDTH_AS_USUAL gives them at least
    // 75, and otherwise each keeps its preferred width. Preferred widths of 50 and 90 become 90
    // and 90, or 75 and 90.
    for (float& w : widths) {
        if (fButtonWidth == B_WIDTH_FROM_WIDEST)
            w = widest;
        else if (fButtonWidth == B_WIDTH_AS_USUAL)
            w = std::max(w, kUsualButtonWidth);
    }
    float row = 0;
    for (float w : widths)
        row += w;
    // There is one gap fewer than there are buttons; an empty list would wrap the unsigned
    // subtraction. Three 75-wide buttons need 225 + 20 = 245, or 265 with offset spacing.
    row += kMargin * static_cast<float>(widths.size() - 1);
    if (fSpacing == B_OFFSET_SPACING && widths.size() > 1)
        row += 2 * kMargin;

    const float textLeft = background->TextLeft();
    float textWidth = std::max(kMinTextWidth, row + textLeft - kMargin - textLeft);
    textWidth = std::max(textWidth, row - (textLeft - kMargin));
    // Long text widens the alert up to a limit before it wraps.
    const float natural = font.StringWidth(fText.c_str());
    // Only text without line breaks widens the column. From a column of 240, text 600 wide gives
    // 600 / 2 + 40 = 340, while text 1000 wide would give 540 and is held to 420.
    if (natural > textWidth && fText.find('\n') == std::string::npos)
        textWidth = std::min(kMaxTextWidth, std::max(textWidth, natural / 2 + 40));
    const std::vector<std::string> lines = WrapText(font, fText, textWidth);
    const float windowWidth =
        std::ceil(std::max(textLeft + textWidth + kMargin, row + 2 * kMargin));
    fTextView->MoveTo(textLeft, kMargin);
    // One line high for now; the width is what decides the wrapping, and the height follows once
    // the text has been measured.
    fTextView->ResizeTo(textWidth - 1, lineHeight - 1);
    fTextView->SetTextRect(BRect(0, 0, textWidth - 1, lineHeight - 1));
    fTextView->SetText(fText.c_str());
    // The text view's own wrapping decides; the estimate stands in when it
    // cannot measure yet.
    float textHeight = lineHeight * static_cast<float>(lines.size());
    // The larger height wins, so the text still fits if the view wraps it into more lines than
    // WrapText() did.
    if (fTextView->CountLines() > 0)
        textHeight = std::max(textHeight, fTextView->TextHeight(0, fTextView->CountLines() - 1));
    textHeight = std::ceil(textHeight);
    fTextView->ResizeTo(textWidth - 1, textHeight - 1);
    fTextView->SetTextRect(BRect(0, 0, textWidth - 1, textHeight - 1));
    // Keeps the buttons clear of the icon. A text height of 15 is raised to 32 + 6 - 10 = 28, so
    // the buttons start at y = 10 + 28 + 10 = 48, while the icon ends at 37.
    if (fType != B_EMPTY_ALERT)
        textHeight = std::max(textHeight, kIconSize + 6 - kMargin);
    const float windowHeight = std::ceil(kMargin + textHeight + kMargin + buttonHeight + kMargin);

    ResizeTo(windowWidth - 1, windowHeight - 1);
    const float top = windowHeight - kMargin - buttonHeight;
    float x = windowWidth - kMargin;
    // Goes from right to left, so the last button sits at the right margin. With three 75-wide
    // buttons, offset spacing and short text beside an icon, the window is 325 wide and the
    // buttons start at 240, 155 and min(70, 60) = 60, which sets the first one apart.
    for (size_t i = fButtons.size(); i-- > 0;) {
        float left = x - widths[i];
        if (i == 0 && fSpacing == B_OFFSET_SPACING && fButtons.size() > 1)
            left = std::min(left, textLeft);
        fButtons[i]->MoveTo(left, top);
        fButtons[i]->ResizeTo(widths[i] - 1, buttonHeight - 1);
        x = left - kMargin;
    }
    // Centred a little above the middle, where the eye looks first.
    BScreen screen(this);
    BRect frame = screen.Frame();
    // Without a valid screen frame the window keeps its provisional position. The division by 3
    // leaves a third of the spare height above: 200 of 600.
    if (frame.IsValid())
        MoveTo(std::round(frame.left + (frame.Width() - windowWidth) / 2),
               std::round(frame.top + (frame.Height() - windowHeight) / 3));
}

// Ignores an index that names no button. Keys are compared byte for byte, so 'y' does not match
// 'Y'; 0 removes the shortcut.
void BAlert::SetShortcut(int32 index, char key) {
    if (index >= 0 && index < CountButtons())
        fShortcuts[static_cast<size_t>(index)] = key;
}

// Returns 0 both for an index out of range and for a button without a shortcut.
char BAlert::Shortcut(int32 index) const {
    if (index < 0 || index >= CountButtons())
        return 0;
    return fShortcuts[static_cast<size_t>(index)];
}

BButton* BAlert::ButtonAt(int32 index) const {
    if (index < 0 || index >= CountButtons())
        return NULL;
    return fButtons[static_cast<size_t>(index)];
}

int32 BAlert::CountButtons() const {
    return static_cast<int32>(fButtons.size());
}

const char* BAlert::Text() const {
    return fText.c_str();
}

BTextView* BAlert::TextView() const {
    return fTextView;
}

alert_type BAlert::Type() const {
    return fType;
}

// Puts the question to the installed answerer, if there is one. Returns true only for an answer
// that names an existing button; with two buttons, -1 or 2 leaves *index alone and makes Go() show
// the alert.
bool BAlert::AskHook(int32* index) {
    BPrivate::AlertAnswerer answerer;
    {
        // The answerer is copied and the lock dropped before the call, so an answerer that
        // installs another one does not deadlock.
        std::lock_guard<std::mutex> guard(BPrivate::sAnswererLock);
        answerer = BPrivate::sAnswerer;
    }
    if (!answerer)
        return false;
    BPrivate::AlertQuestion question;
    question.title = Title();
    question.text = fText;
    for (BButton* button : fButtons)
        question.buttons.push_back(button->Label() != NULL ? button->Label() : "");
    question.type = fType;
    const int32 answer = answerer(question);
    if (answer < 0 || answer >= CountButtons())
        return false;
    *index = answer;
    return true;
}

// Ends an alert that will not be shown. Quit() deletes the object, so callers may use only their
// locals afterwards.
void BAlert::DeleteUnshown() {
    fAnswered = true;
    // Never run: the thread that made the window holds its lock.
    if (!IsLocked())
        Lock();
    Quit();
}

void BAlert::ShowFromHere() {
    // Go may be called on another thread than the one that made the alert;
    // the first Show hands the lock to the window's own thread.
    if (!IsLocked())
        Lock();
    Show();
}

// Shows the alert and blocks until it is answered. Returns the button index, or -1 if the alert
// was quit unanswered or no semaphore could be created.
int32 BAlert::Go() {
    int32 answer = -1;
    if (AskHook(&answer)) {
        DeleteUnshown();
        return answer;
    }
    // Owned jointly by this call and the alert, so it stays valid whichever lets go first.
    auto wait = std::make_shared<BPrivate::AlertWait>();
    wait->sem = create_sem(0, "alert wait");
    if (wait->sem < 0) {
        DeleteUnshown();
        return -1;
    }
    // Must be set before the window is shown: its thread may answer at once and would otherwise
    // find nobody to wake.
    fWait = wait;
    ShowFromHere();
    // From here on the alert belongs to its own thread and may be gone.
    BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(NULL)));
    // A thread that runs a window wakes every 50000 microseconds, about 20 times a second, to
    // redraw that window, which cannot serve its own messages while blocked here. Other threads
    // wait without a timeout. An interrupted wait is resumed.
    for (;;) {
        status_t status = caller != NULL ? acquire_sem_etc(wait->sem, 1, B_RELATIVE_TIMEOUT, 50000)
                                         : acquire_sem(wait->sem);
        if (status == B_OK)
            break;
        if (status == B_TIMED_OUT || status == B_INTERRUPTED) {
            if (caller != NULL)
                caller->UpdateIfNeeded();
            continue;
        }
        break; // the semaphore is gone
    }
    // Deleting the semaphore is left to the waiter; the alert only releases it.
    delete_sem(wait->sem);
    return wait->which;
}

// Returns without waiting; the answer arrives through the invoker, which the alert now owns. With
// no invoker, or one without a message, the alert still appears but its answer is not reported.
status_t BAlert::Go(BInvoker* invoker) {
    fInvoker.reset(invoker);
    int32 answer = -1;
    if (AskHook(&answer)) {
        if (fInvoker != NULL && fInvoker->Message() != NULL) {
            // A copy takes the "which" field, so the invoker's own message stays as it was.
            BMessage copy(*fInvoker->Message());
            copy.AddInt32("which", answer);
            fInvoker->Invoke(&copy);
        }
        DeleteUnshown();
        return B_OK;
    }
    ShowFromHere();
    return B_OK;
}

// Delivers the first answer and ignores later ones, so two quick presses cannot send two replies.
void BAlert::Answer(int32 index) {
    if (fAnswered)
        return;
    fAnswered = true;
    if (fInvoker != NULL && fInvoker->Message() != NULL) {
        BMessage copy(*fInvoker->Message());
        copy.AddInt32("which", index);
        fInvoker->Invoke(&copy);
    }
    if (fWait != NULL) {
        // Stored before the release, because the waiter reads it as soon as it wakes.
        fWait->which = index;
        release_sem(fWait->sem);
    }
    Quit();
}

// Presses arrive here from clicks and from DispatchMessage() alike. One whose index is missing or
// out of range is dropped, and the alert stays open.
void BAlert::MessageReceived(BMessage* message) {
    if (message->what == kButtonPressed) {
        int32 index = -1;
        if (message->FindInt32("index", &index) == B_OK && index >= 0 && index < CountButtons())
            Answer(index);
        return;
    }
    BWindow::MessageReceived(message);
}

// Looks at keys before the focused view gets them. Only a single-byte key without Command or
// Control counts, so a multi-byte UTF-8 character passes on to BWindow. Shortcuts are checked
// before Enter, so a button whose shortcut is Enter takes precedence over the default one.
void BAlert::DispatchMessage(BMessage* message, BHandler* handler) {
    if (message->what == B_KEY_DOWN && !fAnswered) {
        const char* bytes = NULL;
        int32 modifiers = 0;
        message->FindInt32("modifiers", &modifiers);
        if (message->FindString("bytes", &bytes) == B_OK && bytes != NULL && bytes[0] != 0 &&
            bytes[1] == 0 && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) == 0) {
            for (int32 i = 0; i < CountButtons(); i++) {
                if (fShortcuts[static_cast<size_t>(i)] == bytes[0]) {
                    // Goes through the button's own message, so a key takes the same way to
                    // Answer() as a click.
                    fButtons[static_cast<size_t>(i)]->Invoke();
                    return;
                }
            }
            // Enter presses the default button wherever the focus is.
            if (bytes[0] == B_ENTER) {
                fButtons.back()->Invoke();
                return;
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void BAlert::FrameResized(float width, float height) {
    BWindow::FrameResized(width, height);
}
