// BCursor: a mouse cursor, from the platform's 68-byte cursor record.
//
// A record is 16x16 pixels, one bit deep: size (16), depth (1), hot-spot row,
// hot-spot column, 32 bytes of image bits (1 = black), 32 bytes of mask bits
// (1 = shown). The two standard records stand for the desktop's own arrow and
// text cursors, which a desktop backend shows instead of their bits. The
// application's cursor is set with set_cursor() (or BCursor::SetCurrent).
#pragma once

#include <Archivable.h>
#include <Point.h>
#include <SupportDefs.h>

// The standard pointer and the text cursor, as cursor records.
extern const uint8 B_HAND_CURSOR[68];
extern const uint8 B_I_BEAM_CURSOR[68];

class BCursor : public BArchivable {
public:
    // A copy of a 68-byte record; InitCheck() answers B_BAD_VALUE when it is
    // not a 16x16 one-bit record.
    explicit BCursor(const void* cursorData);
    BCursor(const BCursor& other);
    explicit BCursor(BMessage* archive);
    ~BCursor() override;

    BCursor& operator=(const BCursor& other);
    bool operator==(const BCursor& other) const;
    bool operator!=(const BCursor& other) const { return !(*this == other); }

    static BArchivable* Instantiate(BMessage* archive);
    // "_data": the 68-byte record.
    status_t Archive(BMessage* archive, bool deep = true) const override;

    status_t InitCheck() const { return fInitStatus; }
    // The record (68 bytes), or NULL when not valid.
    const void* Data() const { return fInitStatus == B_OK ? fData : nullptr; }
    // Hot spot (column, row).
    BPoint HotSpot() const;

    // Makes cursor the application's cursor; NULL restores the default.
    static void SetCurrent(const BCursor* cursor);

private:
    uint8 fData[68];
    status_t fInitStatus;
};

extern const BCursor* B_CURSOR_SYSTEM_DEFAULT;
extern const BCursor* B_CURSOR_I_BEAM;

// Makes a 68-byte cursor record the application's cursor (NULL: the default).
void set_cursor(const void* cursorData);
