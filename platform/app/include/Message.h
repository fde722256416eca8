// BMessage: a command code ("what") with typed, multi-valued, named fields.
//
// Fields keep their insertion order. Each field stores its values in one byte
// buffer (fixed-size values back to back, variable-size ones with an offset
// table), and the first field lives inside the message object, so a message
// of one small field is made, copied and queued without an allocation.
// Nested messages, messengers and refs are kept in their flat form inside
// that buffer and decoded by Find.
//
// The flat form (Flatten/Unflatten) is our own little-endian, versioned and
// length-checked format. Unflatten treats its bytes as coming from outside:
// pointer fields are dropped, messengers come back empty, refs are resolved
// again for this run. A message also carries delivery state (reply target,
// a sender waiting for a reply, drop information) that copies do not share.
#pragma once

#include <AppDefs.h>
#include <EntryRef.h>
#include <Errors.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <TypeConstants.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class BDataIO;
class BHandler;
class BMessenger;
class BString;

namespace BPrivate {
class MessageAccess;
class MessageInternals;
struct MessageDelivery;
} // namespace BPrivate

// The field name that holds scripting specifiers.
#define B_SPECIFIER_ENTRY "specifiers"

class BMessage {
public:
    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage(BMessage&& other) noexcept;
    // Answers B_NO_REPLY to a sender that still waits for a reply.
    virtual ~BMessage();

    // Copies what, the fields and drop data, not the rest of the delivery
    // state (reply target, a waiting sender).
    BMessage& operator=(const BMessage& other);
    BMessage& operator=(BMessage&& other) noexcept;

    // Fields.
    status_t GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
                     int32* countFound = NULL) const;
    status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
                     int32* countFound = NULL) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;
    status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound,
                     bool* fixedSize) const;

    int32 CountNames(type_code type) const;
    bool IsEmpty() const;
    bool IsSystem() const;
    bool IsReply() const;
    void PrintToStream() const;

    status_t Rename(const char* oldName, const char* newName);

    // Delivery.
    bool WasDelivered() const;
    bool IsSourceWaiting() const;
    bool IsSourceRemote() const;
    BMessenger ReturnAddress() const;
    // The message this reply answers, or NULL; owned by this message.
    const BMessage* Previous() const;
    bool WasDropped() const;
    BPoint DropPoint(BPoint* offset = NULL) const;

    // Replies.
    status_t SendReply(uint32 command, BHandler* replyTo = NULL);
    status_t SendReply(BMessage* reply, BHandler* replyTo = NULL,
                       bigtime_t timeout = B_INFINITE_TIMEOUT);
    status_t SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT);
    status_t SendReply(uint32 command, BMessage* replyToReply);
    status_t SendReply(BMessage* reply, BMessage* replyToReply,
                       bigtime_t sendTimeout = B_INFINITE_TIMEOUT,
                       bigtime_t replyTimeout = B_INFINITE_TIMEOUT);

    // Flattening.
    ssize_t FlattenedSize() const;
    status_t Flatten(char* buffer, ssize_t size) const;
    status_t Flatten(BDataIO* stream, ssize_t* size = NULL) const;
    // Replaces this message with the flat form read; on bad bytes answers
    // B_NOT_A_MESSAGE or B_BAD_DATA and leaves the message empty.
    status_t Unflatten(BDataIO* stream);
    // The same for a buffer of known size, which is never read past: the
    // form for bytes from outside (a file, an attribute, a drop).
    status_t Unflatten(const char* flatBuffer, size_t size);
    // The same without a size: the length stored in the bytes is believed
    // (up to the bound every flat message keeps, 1 GiB), so the caller
    // vouches that the buffer holds all of it.
    status_t Unflatten(const char* flatBuffer);

    // Scripting specifiers.
    status_t AddSpecifier(const char* property);
    status_t AddSpecifier(const char* property, int32 index);
    status_t AddSpecifier(const char* property, int32 index, int32 range);
    status_t AddSpecifier(const char* property, const char* name);
    status_t AddSpecifier(const BMessage* specifier);
    status_t SetCurrentSpecifier(int32 index);
    status_t GetCurrentSpecifier(int32* index, BMessage* specifier = NULL, int32* what = NULL,
                                 const char** property = NULL) const;
    bool HasSpecifiers() const;
    status_t PopSpecifier();

    // Adding values. A value of another type than the field's answers B_BAD_TYPE.
    status_t AddRect(const char* name, BRect rect);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddString(const char* name, const char* string);
    status_t AddString(const char* name, const BString& string);
    status_t AddInt8(const char* name, int8 value);
    status_t AddUInt8(const char* name, uint8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddUInt16(const char* name, uint16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddUInt32(const char* name, uint32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddUInt64(const char* name, uint64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddMessenger(const char* name, BMessenger messenger);
    status_t AddRef(const char* name, const entry_ref* ref);
    status_t AddMessage(const char* name, const BMessage* message);
    // Adds one value of any type. A field made by its first value keeps
    // isFixedSize for later ones; numItems is a hint of the final count.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                     bool isFixedSize = true, int32 numItems = 1);

    // Removing.
    status_t RemoveData(const char* name, int32 index = 0);
    status_t RemoveName(const char* name);
    status_t MakeEmpty();

    // Finding. A pointer found stays valid until the message changes.
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindString(const char* name, const char** string) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, BString* string) const;
    status_t FindString(const char* name, int32 index, BString* string) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindUInt8(const char* name, uint8* value) const;
    status_t FindUInt8(const char* name, int32 index, uint8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindUInt16(const char* name, uint16* value) const;
    status_t FindUInt16(const char* name, int32 index, uint16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindUInt32(const char* name, uint32* value) const;
    status_t FindUInt32(const char* name, int32 index, uint32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindUInt64(const char* name, uint64* value) const;
    status_t FindUInt64(const char* name, int32 index, uint64* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindMessenger(const char* name, BMessenger* messenger) const;
    status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
    status_t FindRef(const char* name, entry_ref* ref) const;
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;
    // The stored bytes of a value; B_ANY_TYPE matches any field type.
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, int32 index, const void** data,
                      ssize_t* numBytes) const;

    // Replacing an existing value (B_BAD_INDEX past the end).
    status_t ReplaceRect(const char* name, BRect rect);
    status_t ReplaceRect(const char* name, int32 index, BRect rect);
    status_t ReplacePoint(const char* name, BPoint point);
    status_t ReplacePoint(const char* name, int32 index, BPoint point);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplaceString(const char* name, const BString& string);
    status_t ReplaceString(const char* name, int32 index, const BString& string);
    status_t ReplaceInt8(const char* name, int8 value);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceUInt8(const char* name, uint8 value);
    status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
    status_t ReplaceInt16(const char* name, int16 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceUInt16(const char* name, uint16 value);
    status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceUInt32(const char* name, uint32 value);
    status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceUInt64(const char* name, uint64 value);
    status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplacePointer(const char* name, int32 index, const void* pointer);
    status_t ReplaceMessenger(const char* name, BMessenger messenger);
    status_t ReplaceMessenger(const char* name, int32 index, BMessenger messenger);
    status_t ReplaceRef(const char* name, const entry_ref* ref);
    status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
    status_t ReplaceMessage(const char* name, const BMessage* message);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                         ssize_t numBytes);

    // Presence of a value of that type at that index.
    bool HasSameData(const BMessage& other, bool ignoreFieldOrder = true, bool deep = false) const;
    bool HasRect(const char* name, int32 index = 0) const;
    bool HasPoint(const char* name, int32 index = 0) const;
    bool HasString(const char* name, int32 index = 0) const;
    bool HasInt8(const char* name, int32 index = 0) const;
    bool HasUInt8(const char* name, int32 index = 0) const;
    bool HasInt16(const char* name, int32 index = 0) const;
    bool HasUInt16(const char* name, int32 index = 0) const;
    bool HasInt32(const char* name, int32 index = 0) const;
    bool HasUInt32(const char* name, int32 index = 0) const;
    bool HasInt64(const char* name, int32 index = 0) const;
    bool HasUInt64(const char* name, int32 index = 0) const;
    bool HasBool(const char* name, int32 index = 0) const;
    bool HasFloat(const char* name, int32 index = 0) const;
    bool HasDouble(const char* name, int32 index = 0) const;
    bool HasPointer(const char* name, int32 index = 0) const;
    bool HasMessenger(const char* name, int32 index = 0) const;
    bool HasRef(const char* name, int32 index = 0) const;
    bool HasMessage(const char* name, int32 index = 0) const;
    bool HasData(const char* name, type_code type, int32 index = 0) const;

    // The value, or the default when there is none of that type.
    bool GetBool(const char* name, bool defaultValue = false) const;
    bool GetBool(const char* name, int32 index, bool defaultValue) const;
    int8 GetInt8(const char* name, int8 defaultValue) const;
    uint8 GetUInt8(const char* name, uint8 defaultValue) const;
    int16 GetInt16(const char* name, int16 defaultValue) const;
    uint16 GetUInt16(const char* name, uint16 defaultValue) const;
    int32 GetInt32(const char* name, int32 defaultValue) const;
    int32 GetInt32(const char* name, int32 index, int32 defaultValue) const;
    uint32 GetUInt32(const char* name, uint32 defaultValue) const;
    int64 GetInt64(const char* name, int64 defaultValue) const;
    uint64 GetUInt64(const char* name, uint64 defaultValue) const;
    float GetFloat(const char* name, float defaultValue) const;
    double GetDouble(const char* name, double defaultValue) const;
    const char* GetString(const char* name, const char* defaultValue = NULL) const;
    const char* GetString(const char* name, int32 index, const char* defaultValue) const;
    BPoint GetPoint(const char* name, const BPoint& defaultValue) const;
    BRect GetRect(const char* name, const BRect& defaultValue) const;
    const void* GetPointer(const char* name, const void* defaultValue = NULL) const;

    // Setting the single value of a field: replaces it, or adds it when absent.
    status_t SetBool(const char* name, bool value);
    status_t SetInt8(const char* name, int8 value);
    status_t SetUInt8(const char* name, uint8 value);
    status_t SetInt16(const char* name, int16 value);
    status_t SetUInt16(const char* name, uint16 value);
    status_t SetInt32(const char* name, int32 value);
    status_t SetUInt32(const char* name, uint32 value);
    status_t SetInt64(const char* name, int64 value);
    status_t SetUInt64(const char* name, uint64 value);
    status_t SetFloat(const char* name, float value);
    status_t SetDouble(const char* name, double value);
    status_t SetString(const char* name, const char* string);
    status_t SetString(const char* name, const BString& string);
    status_t SetPoint(const char* name, const BPoint& value);
    status_t SetRect(const char* name, const BRect& value);
    status_t SetPointer(const char* name, const void* value);
    status_t SetData(const char* name, type_code type, const void* data, ssize_t numBytes,
                     bool fixedSize = true, int32 count = 1);

    uint32 what;

private:
    friend class BPrivate::MessageAccess;
    friend class BPrivate::MessageInternals;

    // One field: every value is in `bytes`; fixed-size values lie back to
    // back, variable-size ones start at `offsets[i]`. A std::string keeps
    // small values inside the field (no allocation for a single int32).
    struct Field {
        Field();

        std::string name;
        type_code type;
        bool fixedSize;
        uint32 itemSize; // fixed-size fields only
        uint32 count;
        std::string bytes;
        std::vector<uint32> offsets;

        const char* ItemData(uint32 index) const;
        size_t ItemSize(uint32 index) const;
        void Append(const void* data, size_t size);
        void Replace(uint32 index, const void* data, size_t size);
        void Remove(uint32 index);
    };

    // The fields in order. The first one lives in the message itself, so a
    // message of one small field is copied and queued without allocating.
    class FieldList {
    public:
        template <typename F> class Iterator {
        public:
            Iterator(F* list, size_t index) : fList(list), fIndex(index) {}
            auto& operator*() const { return (*fList)[fIndex]; }
            Iterator& operator++() {
                ++fIndex;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return fIndex != other.fIndex; }

        private:
            F* fList;
            size_t fIndex;
        };

        size_t size() const { return fFirst ? 1 + fRest.size() : 0; }
        bool empty() const { return !fFirst.has_value(); }
        Field& operator[](size_t index) { return index == 0 ? *fFirst : fRest[index - 1]; }
        const Field& operator[](size_t index) const {
            return index == 0 ? *fFirst : fRest[index - 1];
        }
        Field& back() { return fRest.empty() ? *fFirst : fRest.back(); }
        Field& emplace_back();
        // Removes the field at that address.
        void erase(const Field* field);
        void clear();
        void reserve(size_t count);
        Iterator<FieldList> begin() { return {this, 0}; }
        Iterator<FieldList> end() { return {this, size()}; }
        Iterator<const FieldList> begin() const { return {this, 0}; }
        Iterator<const FieldList> end() const { return {this, size()}; }

    private:
        std::optional<Field> fFirst;
        std::vector<Field> fRest;
    };

    Field* FindField(const char* name);
    const Field* FindField(const char* name) const;
    status_t FindField(const char* name, type_code type, int32 index, const void** data,
                       ssize_t* numBytes) const;
    template <typename T>
    status_t FindValue(const char* name, type_code type, int32 index, T* value) const;
    template <typename T> status_t AddValue(const char* name, type_code type, const T& value);
    template <typename T>
    status_t ReplaceValue(const char* name, type_code type, int32 index, const T& value);
    template <typename T> status_t SetValue(const char* name, type_code type, const T& value);
    status_t AddTyped(const char* name, type_code type, const void* data, ssize_t numBytes,
                      bool isFixedSize);
    status_t ReplaceTyped(const char* name, type_code type, int32 index, const void* data,
                          ssize_t numBytes);
    status_t UnflattenFrom(const char* data, size_t size, bool trusted, int depth);
    void DeliverNoReply();
    void CopyDropFrom(const BMessage& other);
    void PrintIndented(int depth) const;

    FieldList fFields;
    // Delivery state, never copied. The target handler's token and the flags
    // are inline because every posted message has them; the rest (reply
    // target, a waiting sender, the answered message, drop data) is made
    // only when needed.
    int32 fTarget;
    uint32 fFlags;
    // The scripting specifier being resolved (an index into "specifiers"), -1 for none.
    int32 fCurrentSpecifier;
    std::unique_ptr<BPrivate::MessageDelivery> fDelivery;
};
