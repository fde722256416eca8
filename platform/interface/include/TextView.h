// BTextView: a view of editable, selectable UTF-8 text in one font.
//
// Offsets are byte offsets into the UTF-8 text and always fall on character
// boundaries. The text is laid out into lines (at newlines, and at spaces
// when word wrapping) inside the text rect, which is in the view's own
// coordinates; a resizable view grows and shrinks its width to its text
// instead of wrapping. Every change the user makes goes through the
// InsertText / DeleteText hooks, so a subclass sees each edit once.
#pragma once

#include <View.h>

#include <set>
#include <string>
#include <vector>

class BClipboard;
struct text_run_array;

class BTextView : public BView {
public:
    BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
    // font and color may be NULL (be_plain_font, black).
    BTextView(BRect frame, const char* name, BRect textRect, const BFont* font,
              const rgb_color* color, uint32 resizingMode, uint32 flags);
    ~BTextView() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void Pulse() override;
    void FrameResized(float width, float height) override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;
    void MessageReceived(BMessage* message) override;
    void GetPreferredSize(float* width, float* height) override;
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

    // Text. The calls of the program are not filtered by DisallowChar.
    void SetText(const char* text);
    void SetText(const char* text, int32 length);
    // At the selection's start; the caret ends up after the new text.
    void Insert(const char* text);
    void Insert(const char* text, int32 length);
    void Insert(int32 offset, const char* text, int32 length);
    // The selection, or [start, finish).
    void Delete();
    void Delete(int32 start, int32 finish);
    // The text, owned by the view and valid until the next change.
    const char* Text() const;
    int32 TextLength() const;
    // Copies up to length bytes from offset and a terminating NUL.
    void GetText(int32 offset, int32 length, char* buffer) const;
    uchar ByteAt(int32 offset) const;

    // Lines as laid out now.
    int32 CountLines() const;
    int32 CurrentLine() const;
    void GoToLine(int32 line);
    float LineWidth(int32 line = 0) const;
    float LineHeight(int32 line = 0) const;
    // Height of the lines from startLine to endLine, both included.
    float TextHeight(int32 startLine, int32 endLine) const;

    // Selection; start == finish is the caret.
    void Select(int32 start, int32 finish);
    void SelectAll();
    void GetSelection(int32* start, int32* finish) const;

    // Clipboard: "text/plain" of B_MIME_TYPE. Hidden text is not copied.
    virtual void Cut(BClipboard* clipboard);
    virtual void Copy(BClipboard* clipboard);
    virtual void Paste(BClipboard* clipboard);
    // Deletes the selection.
    void Clear();
    virtual bool AcceptsPaste(BClipboard* clipboard);

    // Geometry, in the view's coordinates.
    void SetTextRect(BRect rect);
    BRect TextRect() const;
    int32 OffsetAt(BPoint point) const;
    // The offset where a line starts.
    int32 OffsetAt(int32 line) const;
    // Top-left of the character at offset; *height is the line's height.
    BPoint PointAt(int32 offset, float* height = NULL) const;
    int32 LineAt(int32 offset) const;
    int32 LineAt(BPoint point) const;
    void ScrollToOffset(int32 offset);
    void ScrollToSelection();

    // Behaviour.
    void SetAlignment(alignment flag);
    alignment Alignment() const;
    void SetWordWrap(bool wrap);
    bool DoesWordWrap() const;
    void MakeEditable(bool editable = true);
    bool IsEditable() const;
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const;
    // container (borrowed, may be NULL) is resized along with the view.
    void MakeResizable(bool resizable, BView* container = NULL);
    bool IsResizable() const;
    // Shows each character as a bullet; copying is refused while hidden.
    void HideTyping(bool enabled);
    bool IsTypingHidden() const;
    // Characters (Unicode code points) that typing and pasting refuse.
    void DisallowChar(uint32 character);
    void AllowChar(uint32 character);
    // Limit of the bytes that typing and pasting can make the text reach.
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const;
    // One font and colour for all the text; mode is the SetFont mask.
    void SetFontAndColor(const BFont* font, uint32 mode = B_FONT_ALL,
                         const rgb_color* color = NULL);
    void GetFontAndColor(BFont* font, rgb_color* color) const;

protected:
    // Every insertion and deletion passes through these.
    virtual void InsertText(const char* text, int32 length, int32 offset,
                            const text_run_array* runs);
    virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
    struct Line {
        int32 start; // byte offset of the first character
        int32 end;   // byte offset after the last one shown (no newline)
        float width;
    };

    void InitData(BRect textRect, const BFont* font, const rgb_color* color);
    // Lays the text out again and redraws.
    void Relayout();
    void AutoResize();
    float MeasureRange(int32 start, int32 end) const;
    std::string ShownRange(int32 start, int32 end) const;
    float LineLeft(const Line& line) const;
    float LineTop(int32 line) const;
    int32 OffsetInLine(int32 line, float x) const;
    int32 PreviousOffset(int32 offset) const;
    int32 NextOffset(int32 offset) const;
    int32 ClampOffset(int32 offset) const;
    void WordAt(int32 offset, int32* start, int32* finish) const;
    bool IsWordByte(int32 offset) const;
    // User edits: filtered, limited, replacing the selection.
    void UserInsert(const char* text, int32 length);
    void UserDelete(int32 start, int32 finish);
    void HandleArrow(uint8 key, uint32 modifiers);
    void MoveCaret(int32 offset, bool extend);
    bool CaretShown() const;
    void InvalidateCaret();
    uint32 CurrentModifiers() const;

    std::string fText;
    std::vector<Line> fLines;
    BRect fTextRect;
    float fRightInset; // bounds' right minus the text rect's, kept on resize
    BFont fFont;
    rgb_color fColor;
    float fAscent;
    float fLineHeight;
    int32 fSelStart;
    int32 fSelEnd;
    int32 fAnchor; // the fixed end of a selection being extended
    alignment fAlignment;
    bool fWrap;
    bool fEditable;
    bool fSelectable;
    bool fResizable;
    BView* fContainer; // borrowed, may be NULL
    bool fHidden;
    std::set<uint32> fDisallowed;
    int32 fMaxBytes;
    bool fTracking; // a mouse button went down and is held
    bool fCaretOn;  // the blinking caret's phase
    float fCaretX;  // wanted x of up and down moves, or < 0
};
