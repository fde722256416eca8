/*
 * Holds cursor data as a fixed block of bytes, with a status telling whether the data was
 * accepted. Raw and archived data both have to pass CursorRecord::Parse before they are copied,
 * and a rejected cursor keeps a zeroed block and B_BAD_VALUE. Two built-in cursors are published
 * through global pointers. Making a cursor current passes its bytes to set_cursor, which hands
 * them to the display server.
 */
#include <Cursor.h>

#include <Message.h>

#include "CursorRecord.h"
#include "DisplayServer.h"

#include <cstring>

// An arrow with its point at the top left.
const uint8 B_HAND_CURSOR[68] = {
    0x10, 0x01, 0x00, 0x00, 0x80, 0x00, 0xc0, 0x00, 0xa0, 0x00, 0x90, 0x00, 0x88, 0x00,
    0x84, 0x00, 0x82, 0x00, 0x81, 0x00, 0x80, 0x80, 0x80, 0x40, 0x83, 0xe0, 0x92, 0x00,
    0xa9, 0x00, 0xc9, 0x00, 0x84, 0x80, 0x07, 0x80, 0x80, 0x00, 0xc0, 0x00, 0xe0, 0x00,
    0xf0, 0x00, 0xf8, 0x00, 0xfc, 0x00, 0xfe, 0x00, 0xff, 0x00, 0xff, 0x80, 0xff, 0xc0,
    0xff, 0xe0, 0xfe, 0x00, 0xef, 0x00, 0xcf, 0x00, 0x87, 0x80, 0x07, 0x80};

// A text bar with serifs, hot spot in its middle.
const uint8 B_I_BEAM_CURSOR[68] = {
    0x10, 0x01, 0x08, 0x04, 0x77, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00,
    0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00,
    0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x77, 0x00, 0x77, 0x00, 0x08, 0x00, 0x08, 0x00,
    0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00,
    0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x77, 0x00};

namespace {

const BCursor sDefaultCursor(B_HAND_CURSOR);
const BCursor sIBeamCursor(B_I_BEAM_CURSOR);

// The initializer exists for its side effect: it registers the class while the program's static
// objects are being set up.
const bool sRegistered = BPrivate::register_archivable_class("BCursor", BCursor::Instantiate);

} // namespace

const BCursor* B_CURSOR_SYSTEM_DEFAULT = &sDefaultCursor;
const BCursor* B_CURSOR_I_BEAM = &sIBeamCursor;

BCursor::BCursor(const void* cursorData) : fData{}, fInitStatus(B_BAD_VALUE) {
    BPrivate::CursorRecord record;
    // The parsed record is not kept; parsing serves as the check. No length is passed in, so
    // cursorData has to point to at least sizeof(fData) bytes.
    if (BPrivate::CursorRecord::Parse(cursorData, &record) == B_OK) {
        std::memcpy(fData, cursorData, sizeof(fData));
        fInitStatus = B_OK;
    }
}

// The status is copied along with the bytes, so a copy of a rejected cursor is rejected too.
BCursor::BCursor(const BCursor& other) : BArchivable(), fData{}, fInitStatus(other.fInitStatus) {
    std::memcpy(fData, other.fData, sizeof(fData));
}

BCursor::BCursor(BMessage* archive) : BArchivable(archive), fData{}, fInitStatus(B_BAD_VALUE) {
    const void* data = nullptr;
    ssize_t size = 0;
    BPrivate::CursorRecord record;
    // The size is compared before Parse runs, because Parse receives just the pointer and cannot
    // tell how long the data is.
    if (archive != nullptr && archive->FindData("_data", B_RAW_TYPE, &data, &size) == B_OK &&
        size == ssize_t(sizeof(fData)) && BPrivate::CursorRecord::Parse(data, &record) == B_OK) {
        std::memcpy(fData, data, sizeof(fData));
        fInitStatus = B_OK;
    }
}

BCursor::~BCursor() = default;

BCursor& BCursor::operator=(const BCursor& other) {
    std::memcpy(fData, other.fData, sizeof(fData));
    fInitStatus = other.fInitStatus;
    return *this;
}

bool BCursor::operator==(const BCursor& other) const {
    // Two rejected cursors compare equal, since both hold zeroed bytes and the same status.
    return fInitStatus == other.fInitStatus && std::memcmp(fData, other.fData, sizeof(fData)) == 0;
}

BArchivable* BCursor::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BCursor"))
        return nullptr;
    auto* cursor = new BCursor(archive);
    // A constructor cannot return a failure, so the status is checked here and a rejected cursor
    // is deleted. The caller gets a usable object, which it then owns, or null.
    if (cursor->InitCheck() != B_OK) {
        delete cursor;
        return nullptr;
    }
    return cursor;
}

status_t BCursor::Archive(BMessage* archive, bool deep) const {
    // Checked first, so a rejected cursor adds nothing to the archive.
    if (fInitStatus != B_OK)
        return fInitStatus;
    status_t status = BArchivable::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddData("_data", B_RAW_TYPE, fData, sizeof(fData));
    return status;
}

BPoint BCursor::HotSpot() const {
    // The data stores y before x, while BPoint takes x first: bytes 5 and 9 at positions 2 and 3
    // give the point (9, 5).
    return BPoint(fData[3], fData[2]);
}

void BCursor::SetCurrent(const BCursor* cursor) {
    set_cursor(cursor != nullptr ? cursor->Data() : nullptr);
}

void set_cursor(const void* cursorData) {
    BPrivate::DisplayServer::Default().SetCursor(cursorData);
}
