/*
 * Implements an editable text view in one font and one colour, holding its text as UTF-8 bytes in
 * fText and its selection and lines as byte offsets into it. Relayout turns the text into the
 * fLines table, which drawing, hit testing and caret movement read, so a change to text, font,
 * width or wrapping has to be followed by Relayout. Keys, Cut and Paste go through UserInsert and
 * UserDelete, which check editability, place the caret and scroll. Those two and the programmatic
 * Insert, Delete and SetText all change the text through the virtual InsertText and DeleteText.
 */
#include "TextView.h"

#include <AppDefs.h>
#include <Clipboard.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <TypeConstants.h>
#include <Window.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kTextField = "text/plain";
// U+2022, what hidden typing shows for each character.
constexpr const char* kBullet = "\xE2\x80\xA2";

// Matches bytes of the form 10xxxxxx, the second to fourth bytes of a UTF-8 character. Code that
// steps or cuts offsets moves past them so that a character is not split.
bool is_continuation(uint8 byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at text (at most `left` bytes),
// with its code point; 0 for a malformed one.
int32 decode_utf8(const char* text, int32 left, uint32* codePoint) {
    const uint8 lead = static_cast<uint8>(text[0]);
    int32 length;
    uint32 value;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else
        return 0;
    // Checked before the loop so that a sequence cut off at the end of the input is not read past
    // its last byte.
    if (length > left)
        return 0;
    for (int32 i = 1; i < length; i++) {
        const uint8 byte = static_cast<uint8>(text[i]);
        if (!is_continuation(byte))
            return 0;
        // Each continuation byte adds six bits. For E2 80 A2 the value goes from 2 to 0x80 to
        // 0x2022, the bullet.
        value = (value << 6) | (byte & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are refused.
    static constexpr uint32 kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum is indexed by sequence length: C0 AF decodes to 0x2F, below the 0x80 that two
    // bytes must reach, so it is refused.
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

// A clipboard to use: the given one, else be_clipboard, else one of our own
// over the same "system" store.
BClipboard* pick_clipboard(BClipboard* given, std::unique_ptr<BClipboard>* local) {
    if (given != NULL)
        return given;
    if (be_clipboard != NULL)
        return be_clipboard;
    *local = std::make_unique<BClipboard>("system");
    // The caller's unique_ptr owns this clipboard and must outlive every use of the returned
    // pointer.
    return local->get();
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags) {
    InitData(textRect, NULL, NULL);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, const BFont* font,
                     const rgb_color* color, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags) {
    InitData(textRect, font, color);
}

BTextView::~BTextView() = default;

void BTextView::InitData(BRect textRect, const BFont* font, const rgb_color* color) {
    fTextRect = textRect;
    // The distance from the text rect to the view's right edge is remembered, so that FrameResized
    // can restore it. With bounds ending at 200 and a text rect ending at 195 it is 5.
    fRightInset = Bounds().right - textRect.right;
    fColor = color != NULL ? *color : make_color(0, 0, 0);
    fAscent = 0;
    fLineHeight = 1;
    fSelStart = fSelEnd = fAnchor = 0;
    fAlignment = B_ALIGN_LEFT;
    fWrap = true;
    fEditable = true;
    fSelectable = true;
    fResizable = false;
    fContainer = NULL;
    fHidden = false;
    fMaxBytes = INT32_MAX;
    fTracking = false;
    fCaretOn = true;
    // A negative value means that no column is remembered for vertical caret movement; HandleArrow
    // then takes it from the caret.
    fCaretX = -1;
    SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
    // Comes last because SetFont runs Relayout, which reads the text rect, the wrap and hide flags
    // and the selection set above. It also gives fLines its first line, which PointAt relies on.
    SetFont(font != NULL ? font : be_plain_font);
}

// #pragma mark - hooks

void BTextView::AttachedToWindow() {
    BView::AttachedToWindow();
    SetLowColor(ViewColor());
    Relayout();
}

void BTextView::DetachedFromWindow() {
    fTracking = false;
    BView::DetachedFromWindow();
}

void BTextView::Draw(BRect updateRect) {
    const rgb_color background = ViewColor();
    // The selection is painted only while the view has focus; the offsets themselves are kept
    // without it.
    const bool showSelection = fSelStart != fSelEnd && IsFocus();
    const rgb_color highlight = tint_color(background, B_HIGHLIGHT_BACKGROUND_TINT);
    for (int32 i = 0; i < static_cast<int32>(fLines.size()); i++) {
        const Line& line = fLines[i];
        const float top = LineTop(i);
        // Lines run from top to bottom, so nothing after the first line below the update rect
        // needs drawing.
        if (top > updateRect.bottom)
            break;
        if (top + fLineHeight < updateRect.top)
            continue;
        const float left = LineLeft(line);
        if (showSelection && fSelEnd > line.start && fSelStart <= line.end) {
            const int32 from = std::max(fSelStart, line.start);
            const int32 to = std::min(fSelEnd, line.end);
            float x0 = left + MeasureRange(line.start, from);
            float x1 = left + MeasureRange(line.start, to);
            // A selected newline shows as a stretch to the text rect's edge.
            if (fSelEnd > line.end && i + 1 < static_cast<int32>(fLines.size()) &&
                fLines[i + 1].start > line.end)
                x1 = std::max(x1, fTextRect.right);
            // A BRect includes its right and bottom edges, hence the - 1 on both.
            if (x1 > x0) {
                SetHighColor(highlight);
                FillRect(BRect(x0, top, x1 - 1, top + fLineHeight - 1));
            }
        }
        if (line.end > line.start) {
            SetHighColor(fColor);
            SetLowColor(showSelection ? highlight : background);
            const std::string shown = ShownRange(line.start, line.end);
            DrawString(shown.c_str(), static_cast<int32>(shown.size()),
                       BPoint(left, top + fAscent));
        }
    }
    // Puts back the low colour that a line drawn over the highlight may have changed.
    SetLowColor(background);
    if (CaretShown()) {
        const BPoint at = PointAt(fSelStart);
        SetHighColor(fColor);
        StrokeLine(BPoint(at.x, at.y), BPoint(at.x, at.y + fLineHeight - 1));
    }
}

void BTextView::MouseDown(BPoint where) {
    if (!fSelectable && !fEditable)
        return;
    if (!IsFocus())
        MakeFocus(true);
    int32 clicks = 1;
    uint32 modifierKeys = CurrentModifiers();
    if (Window() != NULL && Window()->CurrentMessage() != NULL)
        Window()->CurrentMessage()->FindInt32("clicks", &clicks);
    const int32 offset = OffsetAt(where);
    fCaretX = -1;
    // An editable view that is not selectable still lets a click place the caret, but no drag
    // starts.
    if (!fSelectable) {
        Select(offset, offset);
        return;
    }
    if (clicks == 2) {
        int32 start, finish;
        WordAt(offset, &start, &finish);
        Select(start, finish);
    } else if (clicks >= 3) {
        // Searches for newline characters rather than using fLines, so a triple click takes the
        // whole paragraph even when it is wrapped over several lines.
        int32 start = offset;
        while (start > 0 && fText[start - 1] != '\n')
            start--;
        int32 finish = offset;
        while (finish < TextLength() && fText[finish] != '\n')
            finish++;
        Select(start, finish);
    } else if ((modifierKeys & B_SHIFT_KEY) != 0) {
        // Select sets fAnchor to the lower end, so the anchor is saved and put back. Otherwise a
        // later shift-click on the other side would extend from the wrong end.
        const int32 anchor = fAnchor;
        Select(std::min(anchor, offset), std::max(anchor, offset));
        fAnchor = anchor;
    } else
        Select(offset, offset);
    // After a double or triple click tracking stays off, since the next mouse move would replace
    // the word or paragraph with a range from the anchor.
    fTracking = clicks < 2;
    // Asks for pointer events outside the view as well, until the button is released, so a drag
    // can go on past the edge.
    if (fTracking)
        SetMouseEventMask(B_POINTER_EVENTS);
}

void BTextView::MouseUp(BPoint where) {
    (void)where;
    fTracking = false;
}

void BTextView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)transit;
    (void)dragMessage;
    if (!fTracking)
        return;
    int32 buttons = 0;
    if (Window() != NULL && Window()->CurrentMessage() != NULL)
        Window()->CurrentMessage()->FindInt32("buttons", &buttons);
    // Ends the drag when a move arrives with no button held, in case MouseUp was not delivered
    // here.
    if (buttons == 0) {
        fTracking = false;
        return;
    }
    const int32 offset = OffsetAt(where);
    const int32 anchor = fAnchor;
    Select(std::min(anchor, offset), std::max(anchor, offset));
    fAnchor = anchor;
    // Follows the pointer's end of the selection, which lets a drag beyond the visible area scroll
    // the text.
    ScrollToOffset(offset);
}

void BTextView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes <= 0 || bytes == NULL)
        return;
    const uint32 modifierKeys = CurrentModifiers();
    // The unsigned type matters: the lead byte of a non-ASCII character is 0x80 or more and must
    // not compare as less than B_SPACE in the default case.
    const uint8 key = static_cast<uint8>(bytes[0]);
    if ((modifierKeys & B_COMMAND_KEY) != 0) {
        // Falls back to the typed byte when the message has no raw_char. A control code is then
        // mapped to its letter: 3 becomes 3 + 96 = 99, which is 'c'.
        int32 rawChar = key;
        if (Window() != NULL && Window()->CurrentMessage() != NULL)
            Window()->CurrentMessage()->FindInt32("raw_char", &rawChar);
        // Ctrl held may have made a control character of the letter.
        if (rawChar > 0 && rawChar < 27)
            rawChar += 'a' - 1;
        switch (std::tolower(rawChar)) {
        case 'a':
            if (fSelectable)
                SelectAll();
            return;
        case 'c':
            Copy(NULL);
            return;
        case 'x':
            Cut(NULL);
            return;
        case 'v':
            Paste(NULL);
            return;
        default:
            BView::KeyDown(bytes, numBytes);
            return;
        }
    }
    // Cases that return have used up the key; those that break pass it to BView::KeyDown below.
    switch (key) {
    case B_LEFT_ARROW:
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
    case B_DOWN_ARROW:
    case B_HOME:
    case B_END:
    case B_PAGE_UP:
    case B_PAGE_DOWN:
        if (!fSelectable && !fEditable)
            BView::KeyDown(bytes, numBytes);
        else
            HandleArrow(key, modifierKeys);
        return;
    case B_BACKSPACE:
        if (!fEditable)
            break;
        // A selection is deleted as a whole, otherwise the character before the caret. At offset 0
        // PreviousOffset also gives 0, and UserDelete ignores the empty range.
        if (fSelStart != fSelEnd)
            UserDelete(fSelStart, fSelEnd);
        else
            UserDelete(PreviousOffset(fSelStart), fSelStart);
        return;
    case B_DELETE:
        if (!fEditable)
            break;
        if (fSelStart != fSelEnd)
            UserDelete(fSelStart, fSelEnd);
        else
            UserDelete(fSelStart, NextOffset(fSelStart));
        return;
    case B_TAB:
        // In a navigable view Tab goes to BView for keyboard navigation instead of becoming text.
        if (!fEditable || (Flags() & B_NAVIGABLE) != 0)
            break;
        UserInsert("\t", 1);
        return;
    case B_RETURN:
        if (!fEditable)
            break;
        // Goes through the same filter as other typing, so DisallowChar('\\n') turns Return into a
        // key that inserts nothing.
        UserInsert("\n", 1);
        return;
    default:
        if (key < B_SPACE || !fEditable)
            break;
        UserInsert(bytes, numBytes);
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BTextView::Pulse() {
    if (!IsFocus() || !fEditable || fSelStart != fSelEnd || Window() == NULL ||
        !Window()->IsActive())
        return;
    // Each pulse flips the caret, and just the strip around it is redrawn. MakeFocus asks for
    // pulses only while the view has focus.
    fCaretOn = !fCaretOn;
    InvalidateCaret();
}

void BTextView::FrameResized(float width, float height) {
    BView::FrameResized(width, height);
    // Keeps the right inset constant, so the text rect widens and narrows with the view; wrapping
    // depends on its width, hence the Relayout.
    fTextRect.right = Bounds().right - fRightInset;
    Relayout();
}

void BTextView::MakeFocus(bool focus) {
    BView::MakeFocus(focus);
    if (focus)
        SetFlags(Flags() | B_PULSE_NEEDED);
    else {
        SetFlags(Flags() & ~B_PULSE_NEEDED);
        fTracking = false;
    }
    // Starts with the caret visible instead of in whatever blink phase it was left. The full
    // redraw is needed because the selection highlight depends on focus.
    fCaretOn = true;
    Invalidate();
}

void BTextView::WindowActivated(bool active) {
    BView::WindowActivated(active);
    fCaretOn = true;
    Invalidate();
}

void BTextView::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_CUT:
        Cut(NULL);
        break;
    case B_COPY:
        Copy(NULL);
        break;
    case B_PASTE:
        Paste(NULL);
        break;
    case B_SELECT_ALL:
        if (fSelectable)
            SelectAll();
        break;
    default:
        BView::MessageReceived(message);
        break;
    }
}

void BTextView::GetPreferredSize(float* width, float* height) {
    const BRect bounds = Bounds();
    if (width != NULL) {
        float widest = 0;
        for (const Line& line : fLines)
            widest = std::max(widest, line.width);
        *width = fResizable ? std::ceil(fTextRect.left - bounds.left + widest + 3 + fRightInset)
                            : bounds.Width();
    }
    if (height != NULL) {
        // The last - 1 is there because a view's height is one less than the pixel rows it covers:
        // two lines of 14 with no space above or below give 28 - 1 = 27.
        const float below = std::max(0.0f, bounds.bottom - fTextRect.bottom);
        *height = fTextRect.top - bounds.top +
                  TextHeight(0, static_cast<int32>(fLines.size()) - 1) + below - 1;
    }
}

void BTextView::SetFont(const BFont* font, uint32 mask) {
    BView::SetFont(font, mask);
    // Reads the font back because mask may have applied only some of its attributes. fFont is the
    // copy that all measuring uses, so it must match what the view draws with.
    GetFont(&fFont);
    font_height height;
    fFont.GetHeight(&height);
    fAscent = std::ceil(height.ascent);
    // Whole-pixel lines keep rows aligned; 10.2 + 2.9 + 0 gives 14. The minimum of 1 protects the
    // divisions by fLineHeight in LineAt and HandleArrow.
    fLineHeight = std::max(1.0f, std::ceil(height.ascent + height.descent + height.leading));
    Relayout();
}

// #pragma mark - text

void BTextView::SetText(const char* text) {
    SetText(text, text != NULL ? static_cast<int32>(std::strlen(text)) : 0);
}

void BTextView::SetText(const char* text, int32 length) {
    // A null text or negative length empties the view. Otherwise the length is cut at the first
    // null byte within it.
    if (text == NULL || length < 0)
        length = 0;
    else
        length = static_cast<int32>(strnlen(text, static_cast<size_t>(length)));
    // Text is replaced through the two virtual hooks, so a subclass such as TextInput hears of it.
    // Neither is called when there is nothing to remove or add.
    if (!fText.empty())
        DeleteText(0, TextLength());
    if (length > 0)
        InsertText(text, length, 0, NULL);
    // InsertText has pushed the offsets behind the new text, so the caret is set back to the start
    // here.
    fSelStart = fSelEnd = fAnchor = 0;
    fCaretX = -1;
    Relayout();
    if (Bounds().LeftTop() != BPoint(0, 0) && !IsFocus())
        ScrollTo(BPoint(0, 0));
}

void BTextView::Insert(const char* text) {
    Insert(text, text != NULL ? static_cast<int32>(std::strlen(text)) : 0);
}

void BTextView::Insert(const char* text, int32 length) {
    // Inserts at the start of the selection without replacing it. InsertText moves offsets at or
    // after that point, so a caret ends up behind the new text.
    Insert(fSelStart, text, length);
}

void BTextView::Insert(int32 offset, const char* text, int32 length) {
    if (text == NULL || length <= 0)
        return;
    length = static_cast<int32>(strnlen(text, static_cast<size_t>(length)));
    if (length == 0)
        return;
    // Calls the hook directly: the editable flag, the disallowed characters and the byte limit
    // apply in UserInsert, not here.
    InsertText(text, length, ClampOffset(offset), NULL);
    Relayout();
}

void BTextView::Delete() {
    Delete(fSelStart, fSelEnd);
}

void BTextView::Delete(int32 start, int32 finish) {
    start = ClampOffset(start);
    finish = ClampOffset(finish);
    if (finish <= start)
        return;
    DeleteText(start, finish);
    Relayout();
}

const char* BTextView::Text() const {
    return fText.c_str();
}

int32 BTextView::TextLength() const {
    return static_cast<int32>(fText.size());
}

void BTextView::GetText(int32 offset, int32 length, char* buffer) const {
    if (buffer == NULL)
        return;
    // The buffer needs room for the copied bytes plus this terminator, up to length + 1 bytes. An
    // offset outside the text leaves an empty string.
    buffer[0] = '\0';
    if (offset < 0 || offset >= TextLength() || length <= 0)
        return;
    const int32 count = std::min(length, TextLength() - offset);
    std::memcpy(buffer, fText.data() + offset, static_cast<size_t>(count));
    buffer[count] = '\0';
}

uchar BTextView::ByteAt(int32 offset) const {
    if (offset < 0 || offset >= TextLength())
        return 0;
    return static_cast<uchar>(fText[offset]);
}

int32 BTextView::CountLines() const {
    return static_cast<int32>(fLines.size());
}

int32 BTextView::CurrentLine() const {
    return LineAt(fSelStart);
}

void BTextView::GoToLine(int32 line) {
    // OffsetAt clamps, so a negative line goes to the start of the text and one past the last goes
    // to its end.
    const int32 offset = OffsetAt(line);
    Select(offset, offset);
}

float BTextView::LineWidth(int32 line) const {
    if (line < 0 || line >= CountLines())
        return 0;
    return fLines[line].width;
}

float BTextView::LineHeight(int32 line) const {
    (void)line;
    return fLineHeight;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const {
    startLine = std::max<int32>(0, startLine);
    endLine = std::min(endLine, CountLines() - 1);
    if (endLine < startLine)
        return 0;
    return static_cast<float>(endLine - startLine + 1) * fLineHeight;
}

// #pragma mark - selection

void BTextView::Select(int32 start, int32 finish) {
    start = ClampOffset(start);
    finish = ClampOffset(finish);
    if (finish < start)
        std::swap(start, finish);
    // An unchanged range skips the redraw but still resets the anchor, so the outcome for fAnchor
    // is the same on both paths.
    if (start == fSelStart && finish == fSelEnd) {
        fAnchor = start;
        return;
    }
    fSelStart = start;
    fSelEnd = finish;
    // The anchor becomes the lower end. Callers that extend a selection must set fAnchor again
    // afterwards, as MouseMoved and MoveCaret do.
    fAnchor = start;
    fCaretOn = true;
    Invalidate();
}

void BTextView::SelectAll() {
    Select(0, TextLength());
}

void BTextView::GetSelection(int32* start, int32* finish) const {
    if (start != NULL)
        *start = fSelStart;
    if (finish != NULL)
        *finish = fSelEnd;
}

// #pragma mark - clipboard

void BTextView::Cut(BClipboard* clipboard) {
    // Hidden text is refused here as well as in Copy; otherwise Cut would delete text that Copy
    // had declined to put on the clipboard.
    if (!fEditable || fHidden || fSelStart == fSelEnd)
        return;
    Copy(clipboard);
    UserDelete(fSelStart, fSelEnd);
}

void BTextView::Copy(BClipboard* clipboard) {
    if (fHidden || fSelStart == fSelEnd)
        return;
    std::unique_ptr<BClipboard> local;
    clipboard = pick_clipboard(clipboard, &local);
    if (!clipboard->Lock())
        return;
    // The old contents must go before new data is added, and Commit publishes the result while the
    // clipboard is still locked.
    clipboard->Clear();
    if (BMessage* data = clipboard->Data()) {
        data->AddData(kTextField, B_MIME_TYPE, fText.data() + fSelStart,
                      static_cast<ssize_t>(fSelEnd - fSelStart));
        clipboard->Commit();
    }
    clipboard->Unlock();
}

void BTextView::Paste(BClipboard* clipboard) {
    if (!fEditable)
        return;
    std::unique_ptr<BClipboard> local;
    clipboard = pick_clipboard(clipboard, &local);
    std::string text;
    if (!clipboard->Lock())
        return;
    // The found bytes belong to the clipboard's message, so they are copied into text before
    // Unlock. The insertion, which can call subclass hooks, then runs without holding the lock.
    if (BMessage* data = clipboard->Data()) {
        const void* bytes = NULL;
        ssize_t size = 0;
        if (data->FindData(kTextField, B_MIME_TYPE, &bytes, &size) == B_OK && size > 0)
            text.assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
    }
    clipboard->Unlock();
    if (!text.empty())
        UserInsert(text.data(), static_cast<int32>(text.size()));
}

void BTextView::Clear() {
    if (fSelStart != fSelEnd)
        UserDelete(fSelStart, fSelEnd);
}

bool BTextView::AcceptsPaste(BClipboard* clipboard) {
    if (!fEditable)
        return false;
    std::unique_ptr<BClipboard> local;
    clipboard = pick_clipboard(clipboard, &local);
    if (!clipboard->Lock())
        return false;
    bool accepts = false;
    if (BMessage* data = clipboard->Data())
        accepts = data->HasData(kTextField, B_MIME_TYPE);
    clipboard->Unlock();
    return accepts;
}

// #pragma mark - geometry

void BTextView::SetTextRect(BRect rect) {
    fTextRect = rect;
    // Updated together with the rect, or the next FrameResized would bring back the old right
    // margin.
    fRightInset = Bounds().right - rect.right;
    Relayout();
}

BRect BTextView::TextRect() const {
    return fTextRect;
}

int32 BTextView::OffsetAt(BPoint point) const {
    return OffsetInLine(LineAt(point), point.x);
}

int32 BTextView::OffsetAt(int32 line) const {
    if (line < 0)
        return 0;
    if (line >= CountLines())
        return TextLength();
    return fLines[line].start;
}

BPoint BTextView::PointAt(int32 offset, float* height) const {
    offset = ClampOffset(offset);
    // An offset where a line wraps belongs to the line that starts there, so the caret appears at
    // the start of the lower line.
    const int32 index = LineAt(offset);
    const Line& line = fLines[index];
    if (height != NULL)
        *height = fLineHeight;
    return BPoint(LineLeft(line) + MeasureRange(line.start, std::min(offset, line.end)),
                  LineTop(index));
}

int32 BTextView::LineAt(int32 offset) const {
    offset = std::clamp<int32>(offset, 0, TextLength());
    auto after = std::upper_bound(fLines.begin(), fLines.end(), offset,
                                  [](int32 value, const Line& line) { return value < line.start; });
    return std::max<int32>(0, static_cast<int32>(after - fLines.begin()) - 1);
}

int32 BTextView::LineAt(BPoint point) const {
    const float row = std::floor((point.y - fTextRect.top) / fLineHeight);
    if (!(row >= 0))
        return 0;
    return static_cast<int32>(std::min<float>(row, static_cast<float>(CountLines() - 1)));
}

void BTextView::ScrollToOffset(int32 offset) {
    const BRect bounds = Bounds();
    const BPoint at = PointAt(offset);
    float dx = 0;
    float dy = 0;
    // A resizable view changes its width to fit the text, so it is not scrolled sideways.
    // Otherwise the scroll goes a third of the width further than needed, to show some text around
    // the caret: with bounds 100 to 200 and the caret at 210, dx is 210 + 1 - 200 + 33.3, rounded
    // to 44.
    if (!fResizable) {
        if (at.x < bounds.left)
            dx = std::max(at.x - bounds.Width() / 3, 0.0f) - bounds.left;
        else if (at.x + 1 > bounds.right)
            dx = at.x + 1 - bounds.right + bounds.Width() / 3;
    }
    if (at.y < bounds.top)
        dy = at.y - bounds.top;
    else if (at.y + fLineHeight - 1 > bounds.bottom)
        dy = at.y + fLineHeight - 1 - bounds.bottom;
    if (dx != 0 || dy != 0)
        ScrollBy(std::round(dx), std::round(dy));
}

void BTextView::ScrollToSelection() {
    ScrollToOffset(fSelStart);
}

// #pragma mark - behaviour

void BTextView::SetAlignment(alignment flag) {
    fAlignment = flag;
    // A redraw is enough: line breaks and widths do not depend on alignment, and LineLeft works
    // out the position when it is asked.
    Invalidate();
}

alignment BTextView::Alignment() const {
    return fAlignment;
}

void BTextView::SetWordWrap(bool wrap) {
    fWrap = wrap;
    Relayout();
}

bool BTextView::DoesWordWrap() const {
    return fWrap;
}

void BTextView::MakeEditable(bool editable) {
    fEditable = editable;
    Invalidate();
}

bool BTextView::IsEditable() const {
    return fEditable;
}

void BTextView::MakeSelectable(bool selectable) {
    fSelectable = selectable;
    // Collapses an existing selection to a caret at its start, so none remains that the user could
    // not change.
    if (!selectable)
        Select(fSelStart, fSelStart);
}

bool BTextView::IsSelectable() const {
    return fSelectable;
}

void BTextView::MakeResizable(bool resizable, BView* container) {
    fResizable = resizable;
    fContainer = resizable ? container : NULL;
    Relayout();
}

bool BTextView::IsResizable() const {
    return fResizable;
}

void BTextView::HideTyping(bool enabled) {
    fHidden = enabled;
    // Bullets and real characters differ in width, so line widths and wrap points must be measured
    // again.
    Relayout();
}

bool BTextView::IsTypingHidden() const {
    return fHidden;
}

void BTextView::DisallowChar(uint32 character) {
    // Affects later calls of UserInsert; text already in the view stays as it is.
    fDisallowed.insert(character);
}

void BTextView::AllowChar(uint32 character) {
    fDisallowed.erase(character);
}

void BTextView::SetMaxBytes(int32 max) {
    fMaxBytes = std::max<int32>(0, max);
    // Existing text is cut to the new limit, moving back to the start of a character. For "a"
    // followed by a two-byte character and a limit of 2, byte 2 is a continuation byte, so the cut
    // falls at 1.
    if (TextLength() > fMaxBytes) {
        int32 cut = fMaxBytes;
        while (cut > 0 && is_continuation(static_cast<uint8>(fText[cut])))
            cut--;
        Delete(cut, TextLength());
    }
}

int32 BTextView::MaxBytes() const {
    return fMaxBytes;
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color) {
    if (color != NULL)
        fColor = *color;
    // SetFont lays out and redraws by itself; a change of colour alone needs just the redraw.
    if (font != NULL)
        SetFont(font, mode);
    else
        Invalidate();
}

void BTextView::GetFontAndColor(BFont* font, rgb_color* color) const {
    if (font != NULL)
        *font = fFont;
    if (color != NULL)
        *color = fColor;
}

// #pragma mark - protected hooks

void BTextView::InsertText(const char* text, int32 length, int32 offset,
                           const text_run_array* runs) {
    (void)runs;
    // Changes the text and the three offsets but not fLines, which describes the earlier text
    // until the caller runs Relayout. An override should not rely on line or point lookups before
    // then.
    if (text == NULL || length <= 0)
        return;
    offset = std::clamp<int32>(offset, 0, TextLength());
    fText.insert(static_cast<size_t>(offset), text, static_cast<size_t>(length));
    // The >= moves an offset that sits exactly at the insertion point: with the caret at 1,
    // inserting two bytes at 1 puts it at 3.
    if (fSelStart >= offset)
        fSelStart += length;
    if (fSelEnd >= offset)
        fSelEnd += length;
    if (fAnchor >= offset)
        fAnchor += length;
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset) {
    fromOffset = std::clamp<int32>(fromOffset, 0, TextLength());
    toOffset = std::clamp<int32>(toOffset, fromOffset, TextLength());
    if (toOffset == fromOffset)
        return;
    fText.erase(static_cast<size_t>(fromOffset), static_cast<size_t>(toOffset - fromOffset));
    // Offsets before the gap stay, those inside it collapse to its start, and those after it move
    // down. Deleting 2 to 5 keeps 1, turns 4 into 2 and 7 into 4.
    auto shift = [&](int32 value) {
        if (value <= fromOffset)
            return value;
        if (value >= toOffset)
            return value - (toOffset - fromOffset);
        return fromOffset;
    };
    fSelStart = shift(fSelStart);
    fSelEnd = shift(fSelEnd);
    fAnchor = shift(fAnchor);
}

// #pragma mark - layout

void BTextView::Relayout() {
    fLines.clear();
    // A resizable view takes its width from its lines, so wrapping them to that width would be
    // circular.
    const bool wrap = fWrap && !fResizable;
    // A text rect of zero or negative width still gets a positive wrap width.
    const float wrapWidth = std::max(1.0f, fTextRect.Width());
    const int32 length = TextLength();
    int32 paragraph = 0;
    // A newline belongs to no line: "ab\\ncd" gives 0 to 2 and 3 to 5, while wrapped lines touch.
    // Draw, OffsetInLine and HandleArrow tell the two cases apart by comparing a line's end with
    // the next start. Empty text and a trailing newline each produce an empty line, so fLines ends
    // up with at least one entry.
    while (true) {
        const size_t newline = fText.find('\n', static_cast<size_t>(paragraph));
        const int32 end = newline == std::string::npos ? length : static_cast<int32>(newline);
        if (!wrap || end == paragraph)
            fLines.push_back({paragraph, end, MeasureRange(paragraph, end)});
        else {
            int32 start = paragraph;
            while (start < end) {
                // The longest run that fits, broken after a space when one
                // fits; a word wider than the rect breaks between characters.
                float used = 0;
                int32 fits = start;
                int32 lastBreak = -1;
                while (fits < end) {
                    const int32 next = NextOffset(fits);
                    const float width = MeasureRange(fits, next);
                    // Requiring fits > start puts at least one character on a line, or the loop
                    // would not advance. A space may overhang the edge instead of starting the
                    // next line. With characters 10 wide and a width of 50, "abc defgh" stops at
                    // 5, goes back to the break at 4, and gives 0 to 4 and 4 to 9.
                    if (used + width > wrapWidth && fits > start && fText[fits] != ' ')
                        break;
                    used += width;
                    fits = next;
                    if (fText[fits - 1] == ' ')
                        lastBreak = fits;
                }
                int32 lineEnd = fits;
                if (fits < end && lastBreak > start)
                    lineEnd = lastBreak;
                // Measured again as a whole, since going back to a break shortens the line and a
                // string's width need not equal the sum of its characters' widths.
                fLines.push_back({start, lineEnd, MeasureRange(start, lineEnd)});
                start = lineEnd;
            }
        }
        if (end >= length)
            break;
        paragraph = end + 1;
    }
    // The text may have become shorter, so the selection is brought back inside it and onto
    // character boundaries before anything draws.
    fSelStart = ClampOffset(fSelStart);
    fSelEnd = ClampOffset(fSelEnd);
    if (fResizable)
        AutoResize();
    Invalidate();
}

void BTextView::AutoResize() {
    float widest = 0;
    for (const Line& line : fLines)
        widest = std::max(widest, line.width);
    const BRect bounds = Bounds();
    const float wanted =
        std::max(3.0f, std::ceil(fTextRect.left - bounds.left + widest + 3 + fRightInset));
    const float dx = wanted - bounds.Width();
    // Resizing leads to FrameResized and another Relayout, which comes back here; once the width
    // fits, this ends the cycle.
    if (std::fabs(dx) < 0.5f)
        return;
    // Set before ResizeBy, to the same value FrameResized would compute. With bounds 0 to 100, a
    // wanted width of 120 and an inset of 5, it is 115.
    fTextRect.right = bounds.right + dx - fRightInset;
    ResizeBy(dx, 0);
    if (fContainer != NULL)
        fContainer->ResizeBy(dx, 0);
}

std::string BTextView::ShownRange(int32 start, int32 end) const {
    if (!fHidden)
        return fText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // Adds one bullet per character, not per byte, so a two-byte letter shows as one.
    std::string bullets;
    for (int32 at = start; at < end; at = NextOffset(at))
        bullets += kBullet;
    return bullets;
}

float BTextView::MeasureRange(int32 start, int32 end) const {
    if (end <= start)
        return 0;
    // Hidden text is measured as the bullets that are drawn; measuring the real characters would
    // put the caret and clicks in the wrong place.
    if (fHidden) {
        const std::string shown = ShownRange(start, end);
        return fFont.StringWidth(shown.c_str(), static_cast<int32>(shown.size()));
    }
    return fFont.StringWidth(fText.data() + start, end - start);
}

float BTextView::LineLeft(const Line& line) const {
    const float room = fTextRect.Width() - line.width;
    // A line wider than the rect starts at the left whatever the alignment, so its beginning is
    // not pushed out of view.
    if (room <= 0 || fResizable)
        return fTextRect.left;
    switch (fAlignment) {
    case B_ALIGN_RIGHT:
        // Rounded down so that text starts at a whole-pixel distance from the rect's edge; a room
        // of 15 moves centred text by 7.
        return fTextRect.left + std::floor(room);
    case B_ALIGN_CENTER:
        return fTextRect.left + std::floor(room / 2);
    default:
        return fTextRect.left;
    }
}

float BTextView::LineTop(int32 line) const {
    return fTextRect.top + static_cast<float>(line) * fLineHeight;
}

int32 BTextView::OffsetInLine(int32 index, float x) const {
    if (index < 0 || index >= CountLines())
        return TextLength();
    const Line& line = fLines[index];
    const float left = LineLeft(line);
    float before = 0;
    for (int32 at = line.start; at < line.end;) {
        const int32 next = NextOffset(at);
        // Measured from the start of the line rather than character by character, to agree with
        // where PointAt places the caret.
        const float after = MeasureRange(line.start, next);
        // A point left of a character's middle gives the offset before it. With left 0 and
        // characters 10 wide, x = 4 gives the first offset and x = 6 the second.
        if (x < left + (before + after) / 2)
            return at;
        before = after;
        at = next;
    }
    // Past a wrapped line's last space the caret stays on this line.
    if (line.end > line.start && index + 1 < CountLines() && fLines[index + 1].start == line.end)
        return PreviousOffset(line.end);
    return line.end;
}

int32 BTextView::PreviousOffset(int32 offset) const {
    offset = std::min(offset, TextLength());
    if (offset <= 0)
        return 0;
    // Steps back over continuation bytes to the character's first byte: with a two-byte character
    // at 1, offset 3 goes to 2 and then to 1.
    offset--;
    while (offset > 0 && is_continuation(static_cast<uint8>(fText[offset])))
        offset--;
    return offset;
}

int32 BTextView::NextOffset(int32 offset) const {
    const int32 length = TextLength();
    if (offset >= length)
        return length;
    // The mirror of PreviousOffset: it moves at least one byte, then past any continuation bytes,
    // so loops that step with it make progress until the end.
    offset = std::max<int32>(0, offset) + 1;
    while (offset < length && is_continuation(static_cast<uint8>(fText[offset])))
        offset++;
    return offset;
}

int32 BTextView::ClampOffset(int32 offset) const {
    offset = std::clamp<int32>(offset, 0, TextLength());
    // An offset inside a character moves back to its first byte. The end of the text is a valid
    // offset and is left alone, as there is no byte there to test.
    while (offset > 0 && offset < TextLength() &&
           is_continuation(static_cast<uint8>(fText[offset])))
        offset--;
    return offset;
}

bool BTextView::IsWordByte(int32 offset) const {
    // The offset must lie inside the text. Bytes from 0x80 up all count as word bytes, so accented
    // and non-Latin letters do not break a word, and neither does non-ASCII punctuation.
    const uint8 byte = static_cast<uint8>(fText[offset]);
    return byte >= 0x80 || std::isalnum(byte) || byte == '_';
}

void BTextView::WordAt(int32 offset, int32* start, int32* finish) const {
    offset = ClampOffset(offset);
    // In "foo bar" a double click at offset 3, the space, takes "foo". With no word on either side
    // it takes the single character at the offset, or nothing at the end of the text.
    if (offset >= TextLength() || !IsWordByte(offset)) {
        // Past a word's end, the word before the caret.
        if (offset > 0 && IsWordByte(PreviousOffset(offset)))
            offset = PreviousOffset(offset);
        else {
            *start = offset;
            *finish = NextOffset(offset);
            return;
        }
    }
    int32 from = offset;
    while (from > 0 && IsWordByte(from - 1))
        from--;
    int32 to = offset;
    while (to < TextLength() && IsWordByte(to))
        to++;
    *start = ClampOffset(from);
    *finish = to;
}

// #pragma mark - editing

void BTextView::UserInsert(const char* text, int32 length) {
    if (!fEditable || text == NULL || length <= 0)
        return;
    std::string accepted;
    for (int32 at = 0; at < length;) {
        uint32 codePoint = 0;
        const int32 size = decode_utf8(text + at, length - at, &codePoint);
        if (size == 0) {
            // A malformed byte is dropped, never stored.
            at++;
            continue;
        }
        // Null characters are dropped too, since Text() hands out a C string that would appear to
        // end there.
        if (codePoint != 0 && fDisallowed.count(codePoint) == 0)
            accepted.append(text + at, static_cast<size_t>(size));
        at += size;
    }
    // Counts the selection as already gone, because it is about to be replaced. With a limit of
    // 10, 8 bytes of text and 3 of them selected, room is 10 - (8 - 3) = 5.
    const int32 room = fMaxBytes - (TextLength() - (fSelEnd - fSelStart));
    if (static_cast<int32>(accepted.size()) > room) {
        // Room can be negative when the text already exceeds the limit, so it is raised to 0. The
        // cut then moves back so as not to leave part of a character.
        int32 cut = std::max<int32>(0, room);
        while (cut > 0 && is_continuation(static_cast<uint8>(accepted[cut])))
            cut--;
        accepted.resize(static_cast<size_t>(cut));
    }
    // Returns before the selection is deleted, so input that was filtered out completely does not
    // erase anything.
    if (accepted.empty())
        return;
    if (fSelStart != fSelEnd)
        DeleteText(fSelStart, fSelEnd);
    const int32 offset = fSelStart;
    InsertText(accepted.data(), static_cast<int32>(accepted.size()), offset, NULL);
    // Set explicitly and clamped, since an InsertText override may have stored something other
    // than what it was given.
    const int32 caret = ClampOffset(offset + static_cast<int32>(accepted.size()));
    fSelStart = fSelEnd = fAnchor = caret;
    fCaretX = -1;
    fCaretOn = true;
    // Must come before ScrollToOffset, which finds the caret's position through fLines.
    Relayout();
    ScrollToOffset(caret);
}

void BTextView::UserDelete(int32 start, int32 finish) {
    if (!fEditable || finish <= start)
        return;
    DeleteText(start, finish);
    // Collapses the selection at the gap and clamps it, so the caret is valid again before
    // Relayout and scrolling use it.
    fSelStart = fSelEnd = fAnchor = ClampOffset(start);
    fCaretX = -1;
    fCaretOn = true;
    Relayout();
    ScrollToOffset(fSelStart);
}

void BTextView::HandleArrow(uint8 key, uint32 modifierKeys) {
    const bool extend = (modifierKeys & B_SHIFT_KEY) != 0 && fSelectable;
    // fAnchor marks the end that stays put, so the other end is the head: for 2 to 6 with the
    // anchor at 2 the head is 6, and with the anchor at 6 it is 2.
    const bool collapsed = fSelStart == fSelEnd;
    // The end of the selection that moves.
    const int32 head = collapsed || fAnchor != fSelStart ? fSelStart : fSelEnd;
    int32 target = head;
    bool vertical = false;
    switch (key) {
    case B_LEFT_ARROW:
        // Without Shift, Left on a selection just collapses it to its start, without stepping a
        // further character; Right does the same with its end.
        target = !collapsed && !extend ? fSelStart : PreviousOffset(head);
        break;
    case B_RIGHT_ARROW:
        target = !collapsed && !extend ? fSelEnd : NextOffset(head);
        break;
    case B_UP_ARROW:
    case B_DOWN_ARROW:
    case B_PAGE_UP:
    case B_PAGE_DOWN: {
        vertical = true;
        int32 step = 1;
        // A page is one line less than fits, so a line of context remains: a height of 100 with
        // lines of 14 gives 7 - 1 = 6. The minimum of 1 keeps the key working in a very low view.
        if (key == B_PAGE_UP || key == B_PAGE_DOWN)
            step = std::max<int32>(1, static_cast<int32>(Bounds().Height() / fLineHeight) - 1);
        const bool up = key == B_UP_ARROW || key == B_PAGE_UP;
        const int32 line = LineAt(head) + (up ? -step : step);
        // The x position is taken on the first vertical move and reused by the following ones, so
        // passing through a short line does not lose the original column.
        if (fCaretX < 0)
            fCaretX = PointAt(head).x;
        if (line < 0)
            target = 0;
        else if (line >= CountLines())
            target = TextLength();
        else
            target = OffsetInLine(line, fCaretX);
        break;
    }
    case B_HOME:
        target = (modifierKeys & B_COMMAND_KEY) != 0 ? 0 : fLines[LineAt(head)].start;
        break;
    case B_END:
        if ((modifierKeys & B_COMMAND_KEY) != 0)
            target = TextLength();
        else {
            const int32 line = LineAt(head);
            target = fLines[line].end;
            if (line + 1 < CountLines() && fLines[line + 1].start == target && target > 0)
                target = PreviousOffset(target);
        }
        break;
    default:
        return;
    }
    // A horizontal move drops the remembered column, so the next vertical one starts from the new
    // caret.
    if (!vertical)
        fCaretX = -1;
    const float keepX = fCaretX;
    MoveCaret(target, extend);
    fCaretX = keepX;
}

void BTextView::MoveCaret(int32 offset, bool extend) {
    offset = ClampOffset(offset);
    if (extend) {
        // A collapsed selection extends from the caret; otherwise the end that matches fAnchor
        // stays fixed. From 5, Shift-Left gives 4 to 5 with the anchor at 5, and a second press
        // gives 3 to 5.
        const int32 anchor = fSelStart == fSelEnd ? fSelStart
                             : fAnchor == fSelEnd ? fSelEnd
                                                  : fSelStart;
        Select(std::min(anchor, offset), std::max(anchor, offset));
        fAnchor = anchor;
    } else
        Select(offset, offset);
    ScrollToOffset(offset);
}

bool BTextView::CaretShown() const {
    return fCaretOn && fEditable && fSelStart == fSelEnd && IsFocus() && Window() != NULL &&
           Window()->IsActive();
}

void BTextView::InvalidateCaret() {
    const BPoint at = PointAt(fSelStart);
    // One pixel on either side of the caret line is included, so that all of it is repainted when
    // it blinks.
    Invalidate(BRect(at.x - 1, at.y, at.x + 1, at.y + fLineHeight));
}

uint32 BTextView::CurrentModifiers() const {
    // The message being handled tells which modifiers were down when the event happened;
    // modifiers() reports the present state and serves when the message has none.
    if (Window() != NULL && Window()->CurrentMessage() != NULL) {
        int32 held = 0;
        if (Window()->CurrentMessage()->FindInt32("modifiers", &held) == B_OK)
            return static_cast<uint32>(held);
    }
    return modifiers();
}
