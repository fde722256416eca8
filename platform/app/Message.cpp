// BMessage: fields, flattening and replies.

#include <Message.h>

#include <Application.h>
#include <DataIO.h>
#include <Messenger.h>
#include <String.h>

#include "MessageDelivery.h"
#include "MessageInternals.h"
#include "ReplySlot.h"

#include <private/app/MessagePrivate.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

// Keeps named, typed values in a message, turns them into one flat block of bytes and back, and
// holds what is needed to answer the message. Adds and replaces end in AddTyped and ReplaceTyped,
// which check type and size before a Field stores the bytes; lookups go through FindField, which
// hands out pointers into that storage. UnflattenFrom rebuilds fields through the same AddTyped.
// Values are copied in host byte order, hence the check below. Delivery state lives in flags and a
// record made on demand, and a waiting sender gets one answer: a SendReply, or B_NO_REPLY when the
// message dies.
static_assert(std::endian::native == std::endian::little,
              "the flat message format is little-endian; add byte swapping for this host");

using BPrivate::MessageDelivery;
using BPrivate::MessageInternals;
using BPrivate::MessengerInternals;
using BPrivate::ReplySlot;

BMessage::Field::Field() : type(0), fixedSize(true), itemSize(0), count(0) {}

// The items lie back to back in bytes. A fixed-size field computes the start from the index, a
// variable one looks it up in offsets. The index is not checked here, so callers compare it with
// count first. The pointer lasts only until the field's bytes change.
const char* BMessage::Field::ItemData(uint32 index) const {
    return bytes.data() + (fixedSize ? size_t(index) * itemSize : offsets[index]);
}

size_t BMessage::Field::ItemSize(uint32 index) const {
    if (fixedSize)
        return itemSize;
    // A variable item ends where the next one starts, and the last one at the end of bytes. With
    // "ab" and "c" stored with their NULs, bytes holds 5 characters and offsets is {0, 3}: item 0
    // has 3 - 0 = 3 bytes, item 1 has 5 - 3 = 2.
    const size_t end = index + 1 < count ? offsets[index + 1] : bytes.size();
    return end - offsets[index];
}

void BMessage::Field::Append(const void* data, size_t size) {
    // The offset is the size of bytes before the append, so it has to be recorded first.
    // Fixed-size fields keep offsets empty, as their positions follow from itemSize.
    if (!fixedSize)
        offsets.push_back(static_cast<uint32>(bytes.size()));
    bytes.append(static_cast<const char*>(data), size);
    ++count;
}

void BMessage::Field::Replace(uint32 index, const void* data, size_t size) {
    const size_t start = fixedSize ? size_t(index) * itemSize : offsets[index];
    // Measured before the bytes change: for the last variable item the size is derived from the
    // length of bytes, which the replace below alters.
    const size_t oldSize = ItemSize(index);
    bytes.replace(start, oldSize, static_cast<const char*>(data), size);
    if (!fixedSize) {
        // Only the items behind the replaced one move. If item 0 grows from 3 to 5 bytes, delta is
        // 2 and offsets {0, 3} becomes {0, 5}. The sum is signed because the new value may also be
        // shorter.
        const int64 delta = int64(size) - int64(oldSize);
        for (uint32 i = index + 1; i < count; ++i)
            offsets[i] = static_cast<uint32>(int64(offsets[i]) + delta);
    }
}

void BMessage::Field::Remove(uint32 index) {
    const size_t start = fixedSize ? size_t(index) * itemSize : offsets[index];
    // Taken before the erase, since ItemSize reads both bytes and offsets.
    const size_t size = ItemSize(index);
    bytes.erase(start, size);
    if (!fixedSize) {
        // Once this entry is gone, the later offsets have moved down one place but still count the
        // removed bytes. Removing item 0 of {0, 3}, 3 bytes long, leaves {3}, which the loop
        // lowers to {0}. The loop bound uses i + 1 because count still has its old value there.
        offsets.erase(offsets.begin() + index);
        for (uint32 i = index; i + 1 < count; ++i)
            offsets[i] -= static_cast<uint32>(size);
    }
    --count;
}

// The first field lives in fFirst and later ones in fRest, so fRest is filled only while fFirst is
// set. Adding to fRest may move its elements, so Field pointers taken earlier must not be used
// after an add.
BMessage::Field& BMessage::FieldList::emplace_back() {
    if (!fFirst)
        return fFirst.emplace();
    return fRest.emplace_back();
}

// Finds the field by address, not by name, so the pointer must come from this very list; another
// pointer removes nothing. Pointers to other fields can be stale afterwards, as the remaining ones
// shift.
void BMessage::FieldList::erase(const Field* field) {
    if (fFirst && field == &*fFirst) {
        if (fRest.empty()) {
            fFirst.reset();
        } else {
            *fFirst = std::move(fRest.front());
            // The second field has just been moved into the first place, so its emptied slot goes.
            // This keeps the order of the remaining fields, which GetInfo by index and Flatten
            // expose.
            fRest.erase(fRest.begin());
        }
        return;
    }
    for (auto it = fRest.begin(); it != fRest.end(); ++it) {
        if (&*it == field) {
            fRest.erase(it);
            return;
        }
    }
}

void BMessage::FieldList::clear() {
    fFirst.reset();
    fRest.clear();
}

// One field needs no room in fRest, so only the others are counted: a count of 5 reserves 4.
void BMessage::FieldList::reserve(size_t count) {
    if (count > 1)
        fRest.reserve(count - 1);
}

namespace {

constexpr uint32 kFlatMagic = 0x464d5643; // "CVMF" in file order
constexpr uint16 kFlatVersion = 1;
// Magic 4, version 2, flags 2, total size 4, what 4 and field count 4 bytes make 20. The total
// therefore sits at offset 8, which Flatten and both Unflatten calls without a size use directly.
constexpr size_t kHeaderSize = 20;
// type, flags, name length, count
constexpr size_t kFieldHeaderSize = 4 + 1 + 2 + 4;
// Set in a field's flag byte when one item size is stored for the whole field; when clear, each
// item carries its own length. The reader looks at no other bit.
constexpr uint8 kFieldFixed = 0x01;
// UnflattenFrom calls itself for nested messages, so this bounds the stack that nested input can
// use. A depth of 32 is still read, 33 is refused.
constexpr int kMaxNesting = 32;
// No message we make comes near this; bytes that claim more are refused
// before anything is allocated.
constexpr size_t kMaxFlatSize = size_t(1) << 30;
// Messengers are stored as team, looper token and handler token.
constexpr size_t kMessengerSize = 12;

// The size every value of a fixed-size type must have (0: any, or variable).
size_t fixed_size_of(type_code type) {
    // AddTyped refuses a value of a listed type with another size, even if the caller asked for a
    // variable-size field. Printing counts on this when it copies out a number without looking at
    // the item's size. The 8 for pointers and size_t implies a 64-bit host.
    switch (type) {
    case B_BOOL_TYPE:
    case B_INT8_TYPE:
    case B_UINT8_TYPE:
    case B_CHAR_TYPE:
        return 1;
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_RGB_COLOR_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_OFF_T_TYPE:
    case B_TIME_TYPE:
    case B_SIZE_T_TYPE:
    case B_SSIZE_T_TYPE:
    case B_POINTER_TYPE:
    case B_POINT_TYPE:
        return 8;
    case B_RECT_TYPE:
        return 16;
    case B_MESSENGER_TYPE:
        return kMessengerSize;
    default:
        return 0;
    }
}

// Types whose values always differ in size.
bool is_variable_type(type_code type) {
    // For these types AddTyped overrides a caller's request for fixed size, and UnflattenFrom
    // refuses flat fields that claim it. Without that, the first string added would dictate the
    // length of all later ones.
    return type == B_STRING_TYPE || type == B_REF_TYPE || type == B_MESSAGE_TYPE ||
           type == B_MIME_STRING_TYPE || type == B_ASCII_TYPE;
}

bool is_string_type(type_code type) {
    // Only this type gets a terminating NUL added. MIME and ASCII strings are stored with exactly
    // the bytes given, so their readers must use the size.
    return type == B_STRING_TYPE;
}

template <typename T> void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Writes and moves the cursor on, without any bounds check: the caller must have sized the buffer,
// as Flatten does with FlattenedSize. The copy goes through memcpy because names and strings leave
// later values at odd addresses.
template <typename T> void put_at(char*& out, T value) {
    std::memcpy(out, &value, sizeof(T));
    out += sizeof(T);
}

// Reads from a bounded buffer; every read checks the bytes left first.
class Reader {
public:
    Reader(const char* data, size_t size) : fData(data), fSize(size) {}

    template <typename T> bool Get(T* value) {
        // Comparing with the bytes left, rather than adding to the position, cannot overflow
        // however large the request is. A failed read leaves the position unchanged, so fPosition
        // never passes fSize and Left() never wraps.
        if (Left() < sizeof(T))
            return false;
        std::memcpy(value, fData + fPosition, sizeof(T));
        fPosition += sizeof(T);
        return true;
    }
    // Hands out a pointer into the buffer instead of a copy, so it is valid only as long as the
    // buffer. A size of 0 succeeds even at the very end.
    bool Take(size_t size, const char** data) {
        if (Left() < size)
            return false;
        *data = fData + fPosition;
        fPosition += size;
        return true;
    }
    size_t Left() const { return fSize - fPosition; }
    size_t Position() const { return fPosition; }

private:
    const char* fData;
    size_t fSize;
    size_t fPosition = 0;
};

// Refs are stored as device, directory, name length, name, path length, path.
void encode_ref(std::string& out, device_t device, node_t directory, const char* name,
                const char* path) {
    const uint32 nameLength = name != nullptr ? static_cast<uint32>(std::strlen(name)) : 0;
    const uint32 pathLength = path != nullptr ? static_cast<uint32>(std::strlen(path)) : 0;
    // The 20 is device 4, directory 8 and two lengths of 4 each. Name "a.txt" in "/tmp" thus takes
    // 20 + 5 + 4 = 29 bytes. The strings carry no NUL; a null pointer is written as length 0 and
    // reads back as an empty string.
    out.reserve(out.size() + 20 + nameLength + pathLength);
    put<int32>(out, device);
    put<int64>(out, directory);
    put<uint32>(out, nameLength);
    out.append(name != nullptr ? name : "", nameLength);
    put<uint32>(out, pathLength);
    out.append(path != nullptr ? path : "", pathLength);
}

struct DecodedRef {
    device_t device;
    node_t directory;
    std::string name;
    std::string path;
};

// Accepts only a block that is used up exactly, so bytes left over make it fail too. On failure
// device and directory may already have been written, so the result must not be used then.
bool decode_ref(const char* data, size_t size, DecodedRef* ref) {
    Reader reader(data, size);
    uint32 nameLength = 0;
    uint32 pathLength = 0;
    const char* name = nullptr;
    const char* path = nullptr;
    if (!reader.Get(&ref->device) || !reader.Get(&ref->directory) || !reader.Get(&nameLength) ||
        !reader.Take(nameLength, &name) || !reader.Get(&pathLength) ||
        !reader.Take(pathLength, &path) || reader.Left() != 0)
        return false;
    // Names and paths are later passed on with c_str(), where an embedded NUL would silently cut
    // them and make the ref name another file.
    if (std::memchr(name, '\0', nameLength) != nullptr ||
        std::memchr(path, '\0', pathLength) != nullptr)
        return false;
    ref->name.assign(name, nameLength);
    ref->path.assign(path, pathLength);
    return true;
}

std::string encode_entry_ref(const entry_ref& ref) {
    std::string out;
    encode_ref(out, ref.device, ref.directory, ref.name, ref.parent_path());
    return out;
}

// The ref of a flat ref from outside: device numbers are per run, so a real
// ref is found again from its folder's path (empty when the folder is gone).
std::string reresolve_ref(const DecodedRef& decoded) {
    // A negative device is not looked up: device, directory and name are kept as they came, and
    // only the path is dropped.
    if (decoded.device < 0) {
        std::string out;
        encode_ref(out, decoded.device, decoded.directory, decoded.name.c_str(), nullptr);
        return out;
    }
    entry_ref ref;
    // When the folder can't be found again, a default ref takes the place of the old one. The item
    // still exists, so the field keeps its count and the items after it keep their index.
    if (decoded.path.empty() || decoded.name.empty() ||
        BPrivate::ref_for_parent_path(decoded.path.c_str(), decoded.name.c_str(), &ref) != B_OK)
        ref = entry_ref();
    return encode_entry_ref(ref);
}

// Writes three 32-bit numbers, 3 * 4 = 12 bytes, so the target must hold kMessengerSize bytes.
// decode_messenger reads them back in the same order: team, looper, handler.
void encode_messenger(char* out, const BMessenger& messenger) {
    put_at<int32>(out, messenger.Team());
    put_at<int32>(out, MessengerInternals::LooperToken(messenger));
    put_at<int32>(out, MessengerInternals::HandlerToken(messenger));
}

BMessenger decode_messenger(const char* data) {
    int32 values[3];
    std::memcpy(values, data, sizeof(values));
    return MessengerInternals::Make(values[0], values[1], values[2]);
}

std::string type_name(type_code type) {
    char text[5];
    for (int i = 0; i < 4; ++i) {
        // Takes the highest byte first, shifting by 24, 16, 8 and 0, so the code reads as it is
        // written in source. Unprintable bytes become dots: 0x41420043 gives "AB.C".
        const char c = static_cast<char>((type >> (24 - 8 * i)) & 0xff);
        text[i] = std::isprint(static_cast<unsigned char>(c)) ? c : '.';
    }
    text[4] = '\0';
    return text;
}

} // namespace

// #pragma mark - life

BMessage::BMessage() : BMessage(uint32(0)) {}

// A target of -1 stands for no handler, and a specifier index of -1 for no current specifier.
// There is no delivery record until someone needs one.
BMessage::BMessage(uint32 command) : what(command), fTarget(-1), fFlags(0), fCurrentSpecifier(-1) {}

// A copy takes the contents but starts undelivered: no target, no reply address and no waiter. If
// it shared the waiter, destroying the copy could answer the sender while the first message is
// still being handled.
BMessage::BMessage(const BMessage& other)
    : what(other.what), fFields(other.fFields), fTarget(-1), fFlags(0),
      fCurrentSpecifier(other.fCurrentSpecifier) {
    CopyDropFrom(other);
}

// Where a message was dropped is part of what it says (a drop is posted as a
// copy), unlike who waits for its reply.
void BMessage::CopyDropFrom(const BMessage& other) {
    if (!other.WasDropped()) {
        // Matters for assignment, where this message may have been dropped earlier and would
        // otherwise go on reporting its old drop point.
        fFlags &= ~uint32(BPrivate::kMessageDropped);
        return;
    }
    MessageDelivery& delivery = MessageInternals::Delivery(this);
    // The dropped flag is only set where a delivery record has been made, so fDelivery can be used
    // here without a null test. Keep that pairing if you add another place that sets the flag.
    delivery.dropPoint = other.fDelivery->dropPoint;
    delivery.dropOffset = other.fDelivery->dropOffset;
    fFlags |= BPrivate::kMessageDropped;
}

BMessage::BMessage(BMessage&& other) noexcept
    : what(other.what), fFields(std::move(other.fFields)), fTarget(other.fTarget),
      fFlags(other.fFlags), fCurrentSpecifier(other.fCurrentSpecifier),
      fDelivery(std::move(other.fDelivery)) {
    // A moved-from optional still holds a value, so the source list is cleared to leave it really
    // empty. The flags go too: the source gave up its delivery record and must not claim to be
    // delivered, dropped or answerable.
    other.fFields.clear();
    other.fFlags = 0;
    other.fTarget = -1;
}

BMessage::~BMessage() {
    // A message that dies unanswered still answers its waiting sender. Dropping a delivered
    // message anywhere therefore wakes the sender, who need not wait for its timeout.
    DeliverNoReply();
}

// Only the contents are replaced. Target, reply address and waiter stay as they were, so a
// received message can be overwritten and still be answered to its sender.
BMessage& BMessage::operator=(const BMessage& other) {
    if (this != &other) {
        what = other.what;
        fFields = other.fFields;
        fCurrentSpecifier = other.fCurrentSpecifier;
        CopyDropFrom(other);
    }
    return *this;
}

BMessage& BMessage::operator=(BMessage&& other) noexcept {
    if (this != &other) {
        // The waiter of this message is about to be overwritten along with its delivery record, so
        // its sender is answered first. Otherwise that sender would hear nothing.
        DeliverNoReply();
        what = other.what;
        fFields = std::move(other.fFields);
        other.fFields.clear();
        fTarget = other.fTarget;
        fFlags = other.fFlags;
        fCurrentSpecifier = other.fCurrentSpecifier;
        fDelivery = std::move(other.fDelivery);
        other.fFlags = 0;
        other.fTarget = -1;
    }
    return *this;
}

void BMessage::DeliverNoReply() {
    if (fDelivery == nullptr || fDelivery->waiter == nullptr ||
        (fFlags & BPrivate::kMessageReplied) != 0)
        return;
    // The flag is set and the waiter moved out before the attempt, so a second call finds nothing
    // to do even if this one fails.
    fFlags |= BPrivate::kMessageReplied;
    std::shared_ptr<ReplySlot> waiter = std::move(fDelivery->waiter);
    // Runs in the destructor and in the noexcept move assignment, where an escaping exception
    // would end the program. Making the reply allocates, so running out of memory is caught here.
    try {
        auto reply = std::make_unique<BMessage>(uint32(B_NO_REPLY));
        reply->fFlags |= BPrivate::kMessageIsReply;
        waiter->Deliver(std::move(reply));
    } catch (const std::bad_alloc&) {
        // The sender then waits out its timeout; nothing else can be done.
    }
}

// #pragma mark - fields

BMessage::Field* BMessage::FindField(const char* name) {
    if (name == nullptr)
        return nullptr;
    // A linear search with an exact, case-sensitive comparison. Names are unique in a message,
    // because AddTyped appends to a field it finds and Rename refuses a name in use, so the first
    // match is the only one.
    for (Field& field : fFields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

const BMessage::Field* BMessage::FindField(const char* name) const {
    // Reuses the search above. The cast is sound because that search changes nothing, and the
    // result is const again for the caller.
    return const_cast<BMessage*>(this)->FindField(name);
}

status_t BMessage::FindField(const char* name, type_code type, int32 index, const void** data,
                             ssize_t* numBytes) const {
    // The order of the tests decides which error is seen: null name, unknown name, wrong type, bad
    // index. The outputs are written only on success, and either may be null, which HasData uses
    // to ask about existence alone.
    if (name == nullptr)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || uint32(index) >= field->count)
        return B_BAD_INDEX;
    if (data != nullptr)
        *data = field->ItemData(index);
    if (numBytes != nullptr)
        *numBytes = static_cast<ssize_t>(field->ItemSize(index));
    return B_OK;
}

status_t BMessage::AddTyped(const char* name, type_code type, const void* data, ssize_t numBytes,
                            bool isFixedSize) {
    if (name == nullptr || type == B_ANY_TYPE || numBytes < 0 || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    // Also keeps the later casts to uint32 exact, since 2^30 is well below 2^32.
    if (size_t(numBytes) > kMaxFlatSize)
        return B_NO_MEMORY;
    const size_t required = fixed_size_of(type);
    if (required != 0 && size_t(numBytes) != required)
        return B_BAD_VALUE;
    if (is_variable_type(type))
        isFixedSize = false;

    // A string value always keeps its terminating NUL.
    std::string terminated;
    // Two bytes "ab" are stored as three, "ab" and a NUL; data that already ends in NUL is taken
    // as it is. FindString relies on this, as it returns the stored bytes as a C string. An empty
    // value becomes a single NUL.
    if (is_string_type(type) &&
        (numBytes == 0 || static_cast<const char*>(data)[numBytes - 1] != '\0')) {
        terminated.assign(static_cast<const char*>(data), size_t(numBytes));
        terminated.push_back('\0');
        data = terminated.data();
        numBytes = static_cast<ssize_t>(terminated.size());
    }

    Field* field = FindField(name);
    if (field != nullptr) {
        if (field->type != type)
            return B_BAD_TYPE;
        // The first item fixes the item size of a fixed-size field. If it had 4 bytes, a later one
        // with 8 is refused, since positions are computed as index times itemSize. For an existing
        // field the isFixedSize argument has no effect.
        if (field->fixedSize && field->itemSize != uint32(numBytes))
            return B_BAD_VALUE;
        // Offsets are 32-bit, so a variable field may not grow past what they can address.
        if (!field->fixedSize && field->bytes.size() + size_t(numBytes) > UINT32_MAX)
            return B_NO_MEMORY;
        field->Append(data, size_t(numBytes));
        return B_OK;
    }
    // Nothing is added before all checks have passed, so a refused value never leaves an empty
    // field behind. Every field in the list holds at least one item.
    Field& added = fFields.emplace_back();
    added.name = name;
    added.type = type;
    added.fixedSize = isFixedSize;
    added.itemSize = isFixedSize ? uint32(numBytes) : 0;
    added.Append(data, size_t(numBytes));
    return B_OK;
}

status_t BMessage::ReplaceTyped(const char* name, type_code type, int32 index, const void* data,
                                ssize_t numBytes) {
    if (name == nullptr || numBytes < 0 || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // B_ANY_TYPE accepts whatever type the field has. The field's own type, not the argument,
    // decides below whether a NUL is added.
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || uint32(index) >= field->count)
        return B_BAD_INDEX;
    std::string terminated;
    if (is_string_type(field->type) &&
        (numBytes == 0 || static_cast<const char*>(data)[numBytes - 1] != '\0')) {
        terminated.assign(static_cast<const char*>(data), size_t(numBytes));
        terminated.push_back('\0');
        data = terminated.data();
        numBytes = static_cast<ssize_t>(terminated.size());
    }
    if (field->fixedSize && field->itemSize != uint32(numBytes))
        return B_BAD_VALUE;
    // The size after the change: the old item goes out and the new one comes in. With 5 bytes
    // stored, replacing 3 by 5 gives 5 - 3 + 5 = 7.
    if (!field->fixedSize &&
        field->bytes.size() - field->ItemSize(index) + size_t(numBytes) > UINT32_MAX)
        return B_NO_MEMORY;
    field->Replace(index, data, size_t(numBytes));
    return B_OK;
}

template <typename T>
status_t BMessage::FindValue(const char* name, type_code type, int32 index, T* value) const {
    if (value == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = FindField(name, type, index, &data, &size);
    if (status != B_OK)
        return status;
    // Guards the copy below, which takes sizeof(T) bytes whatever the item holds. On any failure
    // the caller's value is left untouched.
    if (size_t(size) != sizeof(T))
        return B_BAD_DATA;
    // Copied rather than read through a cast pointer, since the stored bytes have no promised
    // alignment for T.
    std::memcpy(value, data, sizeof(T));
    return B_OK;
}

template <typename T>
status_t BMessage::AddValue(const char* name, type_code type, const T& value) {
    // Stores the bytes of the value as they lie in memory, so T must be plain data whose size is
    // what fixed_size_of expects for the type.
    return AddTyped(name, type, &value, sizeof(T), true);
}

template <typename T>
status_t BMessage::ReplaceValue(const char* name, type_code type, int32 index, const T& value) {
    return ReplaceTyped(name, type, index, &value, sizeof(T));
}

template <typename T>
status_t BMessage::SetValue(const char* name, type_code type, const T& value) {
    // Goes through SetData, so the call creates the field if needed, or leaves it with this one
    // value if it had several. A field of the same name but another type is an error.
    return SetData(name, type, &value, sizeof(T), true, 1);
}

status_t BMessage::GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
                           int32* countFound) const {
    const char* name = nullptr;
    status_t status = GetInfo(type, index, &name, typeFound, countFound);
    // The name is still the message's own storage, so callers must not write through it. Unlike
    // the const overload, this one sets *nameFound to null when nothing is found.
    if (nameFound != nullptr)
        *nameFound = const_cast<char*>(name);
    return status;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const {
    if (index < 0)
        return B_BAD_INDEX;
    int32 seen = 0;
    for (const Field& field : fFields) {
        if (type != B_ANY_TYPE && field.type != type)
            continue;
        // The index counts only fields that match the type. In a message with an int32, a string
        // and another int32, asking for int32 at index 1 gives the third field.
        if (seen++ == index) {
            if (nameFound != nullptr)
                *nameFound = field.name.c_str();
            if (typeFound != nullptr)
                *typeFound = field.type;
            if (countFound != nullptr)
                *countFound = static_cast<int32>(field.count);
            return B_OK;
        }
    }
    // Separates "no such field at all" from "not that many". With two int32 fields, index 2 gives
    // B_BAD_INDEX; with none, any index from 0 up gives B_BAD_TYPE. An empty message asked with
    // B_ANY_TYPE also gives B_BAD_TYPE.
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const {
    return GetInfo(name, typeFound, countFound, nullptr);
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const {
    return GetInfo(name, typeFound, nullptr, fixedSize);
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound,
                           bool* fixedSize) const {
    if (name == nullptr)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = static_cast<int32>(field->count);
    if (fixedSize != nullptr)
        *fixedSize = field->fixedSize;
    return B_OK;
}

int32 BMessage::CountNames(type_code type) const {
    // Counts fields, not items: one name holding ten values counts once.
    if (type == B_ANY_TYPE)
        return static_cast<int32>(fFields.size());
    int32 count = 0;
    for (const Field& field : fFields)
        count += field.type == type ? 1 : 0;
    return count;
}

bool BMessage::IsEmpty() const {
    return fFields.empty();
}

bool BMessage::IsSystem() const {
    // Looks at what as four characters. The first must be an underscore and the other three
    // upper-case letters, so '_ABC' counts as a system code while '_AB1' does not.
    const char first = static_cast<char>(what >> 24);
    if (first != '_')
        return false;
    for (int shift = 16; shift >= 0; shift -= 8) {
        if (!std::isupper(static_cast<unsigned char>((what >> shift) & 0xff)))
            return false;
    }
    return true;
}

bool BMessage::IsReply() const {
    return (fFlags & BPrivate::kMessageIsReply) != 0;
}

status_t BMessage::Rename(const char* oldName, const char* newName) {
    if (oldName == nullptr || newName == nullptr)
        return B_BAD_VALUE;
    Field* field = FindField(oldName);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // Has to come before the next test, which would find the field itself and report its own name
    // as in use.
    if (std::strcmp(oldName, newName) == 0)
        return B_OK;
    if (FindField(newName) != nullptr)
        return B_NAME_IN_USE;
    field->name = newName;
    return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool isFixedSize, int32 numItems) {
    // An empty value (an empty attribute, say) needs no data pointer.
    static const char kNoBytes = 0;
    if (data == nullptr && numBytes == 0)
        data = &kNoBytes;
    if (data == nullptr || numBytes < 0)
        return B_BAD_VALUE;
    // Nested messages and refs are kept in the kit's own form: check what
    // comes in (it may have been read from anywhere) and store it re-made.
    if (type == B_MESSAGE_TYPE) {
        // Reading at depth 1 with trusted false applies the rules for outside bytes: pointers are
        // left out, messengers emptied and refs looked up again. AddMessage then flattens the
        // result anew.
        BMessage nested;
        status_t status =
            nested.UnflattenFrom(static_cast<const char*>(data), size_t(numBytes), false, 1);
        if (status != B_OK)
            return B_BAD_VALUE;
        return AddMessage(name, &nested);
    }
    // A ref is only tested for its form here; its bytes are then stored as they came, with the
    // device number unchanged.
    if (type == B_REF_TYPE) {
        DecodedRef decoded;
        if (!decode_ref(static_cast<const char*>(data), size_t(numBytes), &decoded))
            return B_BAD_VALUE;
    }
    // Looked up before the add to learn whether the field is new. Afterwards the pointer is only
    // compared with null, as the add may have moved the fields.
    Field* field = FindField(name);
    status_t status = AddTyped(name, type, data, numBytes, isFixedSize);
    if (status == B_OK && field == nullptr && numItems > 1) {
        Field& added = fFields.back();
        // numItems is a hint that saves regrowing and never adds items. For 100 values of 4 bytes
        // it reserves 400 bytes; counts of 4096 and above are ignored.
        if (added.fixedSize && numItems < 4096)
            added.bytes.reserve(size_t(numItems) * added.itemSize);
    }
    return status;
}

status_t BMessage::RemoveData(const char* name, int32 index) {
    if (name == nullptr)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || uint32(index) >= field->count)
        return B_BAD_INDEX;
    // Later items move down by one, so a loop that removes several should run from the highest
    // index to the lowest.
    field->Remove(index);
    // A field never stays without items: removing the last one removes the name too, and later
    // lookups give B_NAME_NOT_FOUND.
    if (field->count == 0)
        fFields.erase(field);
    return B_OK;
}

status_t BMessage::RemoveName(const char* name) {
    if (name == nullptr)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    fFields.erase(field);
    return B_OK;
}

status_t BMessage::MakeEmpty() {
    // Only fields and the specifier position go. The what code, target, flags and delivery record
    // stay, so an emptied message can still be answered.
    fFields.clear();
    fCurrentSpecifier = -1;
    return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const {
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const {
    // The data pointer is required here, while numBytes may be null. What comes back points into
    // the message and is not a copy.
    if (data == nullptr)
        return B_BAD_VALUE;
    return FindField(name, type, index, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
                               ssize_t numBytes) {
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes) {
    // Unlike AddData, this refuses a null pointer even for zero bytes.
    if (data == nullptr || numBytes < 0)
        return B_BAD_VALUE;
    // The same handling as in AddData, so replacing can't bring in nested bytes that adding would
    // have refused or changed.
    if (type == B_MESSAGE_TYPE) {
        BMessage nested;
        if (nested.UnflattenFrom(static_cast<const char*>(data), size_t(numBytes), false, 1) !=
            B_OK)
            return B_BAD_VALUE;
        return ReplaceMessage(name, index, &nested);
    }
    if (type == B_REF_TYPE) {
        DecodedRef decoded;
        if (!decode_ref(static_cast<const char*>(data), size_t(numBytes), &decoded))
            return B_BAD_VALUE;
    }
    return ReplaceTyped(name, type, index, data, numBytes);
}

status_t BMessage::SetData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool fixedSize, int32 count) {
    if (name == nullptr || data == nullptr)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (field != nullptr) {
        if (field->type != type)
            return B_BAD_TYPE;
        // A single value is overwritten in place, which keeps the field's position in the message.
        // With several items, a different fixed size or a nested message, the field is removed and
        // added again, and so ends up last. Setting an int32 field that holds three values leaves
        // one.
        if (field->count == 1 && (!field->fixedSize || field->itemSize == uint32(numBytes)) &&
            type != B_MESSAGE_TYPE)
            return ReplaceData(name, type, 0, data, numBytes);
        RemoveName(name);
    }
    return AddData(name, type, data, numBytes, fixedSize, count);
}

// #pragma mark - typed calls

status_t BMessage::AddInt8(const char* name, int8 value) {
    // Pattern for the numeric calls that follow: the call names the type code, and AddValue,
    // FindValue or ReplaceValue does the work. Find and Replace without an index use item 0. Types
    // are compared exactly, so an int8 field is not found as int32.
    return AddValue(name, B_INT8_TYPE, value);
}
status_t BMessage::FindInt8(const char* name, int8* value) const {
    return FindValue(name, B_INT8_TYPE, 0, value);
}
status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const {
    return FindValue(name, B_INT8_TYPE, index, value);
}
status_t BMessage::ReplaceInt8(const char* name, int8 value) {
    return ReplaceValue(name, B_INT8_TYPE, 0, value);
}
status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value) {
    return ReplaceValue(name, B_INT8_TYPE, index, value);
}
bool BMessage::HasInt8(const char* name, int32 index) const {
    return HasData(name, B_INT8_TYPE, index);
}

status_t BMessage::AddUInt8(const char* name, uint8 value) {
    return AddValue(name, B_UINT8_TYPE, value);
}
status_t BMessage::FindUInt8(const char* name, uint8* value) const {
    return FindValue(name, B_UINT8_TYPE, 0, value);
}
status_t BMessage::FindUInt8(const char* name, int32 index, uint8* value) const {
    return FindValue(name, B_UINT8_TYPE, index, value);
}
status_t BMessage::ReplaceUInt8(const char* name, uint8 value) {
    return ReplaceValue(name, B_UINT8_TYPE, 0, value);
}
status_t BMessage::ReplaceUInt8(const char* name, int32 index, uint8 value) {
    return ReplaceValue(name, B_UINT8_TYPE, index, value);
}
bool BMessage::HasUInt8(const char* name, int32 index) const {
    return HasData(name, B_UINT8_TYPE, index);
}

status_t BMessage::AddInt16(const char* name, int16 value) {
    return AddValue(name, B_INT16_TYPE, value);
}
status_t BMessage::FindInt16(const char* name, int16* value) const {
    return FindValue(name, B_INT16_TYPE, 0, value);
}
status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const {
    return FindValue(name, B_INT16_TYPE, index, value);
}
status_t BMessage::ReplaceInt16(const char* name, int16 value) {
    return ReplaceValue(name, B_INT16_TYPE, 0, value);
}
status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value) {
    return ReplaceValue(name, B_INT16_TYPE, index, value);
}
bool BMessage::HasInt16(const char* name, int32 index) const {
    return HasData(name, B_INT16_TYPE, index);
}

status_t BMessage::AddUInt16(const char* name, uint16 value) {
    return AddValue(name, B_UINT16_TYPE, value);
}
status_t BMessage::FindUInt16(const char* name, uint16* value) const {
    return FindValue(name, B_UINT16_TYPE, 0, value);
}
status_t BMessage::FindUInt16(const char* name, int32 index, uint16* value) const {
    return FindValue(name, B_UINT16_TYPE, index, value);
}
status_t BMessage::ReplaceUInt16(const char* name, uint16 value) {
    return ReplaceValue(name, B_UINT16_TYPE, 0, value);
}
status_t BMessage::ReplaceUInt16(const char* name, int32 index, uint16 value) {
    return ReplaceValue(name, B_UINT16_TYPE, index, value);
}
bool BMessage::HasUInt16(const char* name, int32 index) const {
    return HasData(name, B_UINT16_TYPE, index);
}

status_t BMessage::AddInt32(const char* name, int32 value) {
    return AddValue(name, B_INT32_TYPE, value);
}
status_t BMessage::FindInt32(const char* name, int32* value) const {
    return FindValue(name, B_INT32_TYPE, 0, value);
}
status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const {
    return FindValue(name, B_INT32_TYPE, index, value);
}
status_t BMessage::ReplaceInt32(const char* name, int32 value) {
    return ReplaceValue(name, B_INT32_TYPE, 0, value);
}
status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value) {
    return ReplaceValue(name, B_INT32_TYPE, index, value);
}
bool BMessage::HasInt32(const char* name, int32 index) const {
    return HasData(name, B_INT32_TYPE, index);
}

status_t BMessage::AddUInt32(const char* name, uint32 value) {
    return AddValue(name, B_UINT32_TYPE, value);
}
status_t BMessage::FindUInt32(const char* name, uint32* value) const {
    return FindValue(name, B_UINT32_TYPE, 0, value);
}
status_t BMessage::FindUInt32(const char* name, int32 index, uint32* value) const {
    return FindValue(name, B_UINT32_TYPE, index, value);
}
status_t BMessage::ReplaceUInt32(const char* name, uint32 value) {
    return ReplaceValue(name, B_UINT32_TYPE, 0, value);
}
status_t BMessage::ReplaceUInt32(const char* name, int32 index, uint32 value) {
    return ReplaceValue(name, B_UINT32_TYPE, index, value);
}
bool BMessage::HasUInt32(const char* name, int32 index) const {
    return HasData(name, B_UINT32_TYPE, index);
}

status_t BMessage::AddInt64(const char* name, int64 value) {
    return AddValue(name, B_INT64_TYPE, value);
}
status_t BMessage::FindInt64(const char* name, int64* value) const {
    return FindValue(name, B_INT64_TYPE, 0, value);
}
status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const {
    return FindValue(name, B_INT64_TYPE, index, value);
}
status_t BMessage::ReplaceInt64(const char* name, int64 value) {
    return ReplaceValue(name, B_INT64_TYPE, 0, value);
}
status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value) {
    return ReplaceValue(name, B_INT64_TYPE, index, value);
}
bool BMessage::HasInt64(const char* name, int32 index) const {
    return HasData(name, B_INT64_TYPE, index);
}

status_t BMessage::AddUInt64(const char* name, uint64 value) {
    return AddValue(name, B_UINT64_TYPE, value);
}
status_t BMessage::FindUInt64(const char* name, uint64* value) const {
    return FindValue(name, B_UINT64_TYPE, 0, value);
}
status_t BMessage::FindUInt64(const char* name, int32 index, uint64* value) const {
    return FindValue(name, B_UINT64_TYPE, index, value);
}
status_t BMessage::ReplaceUInt64(const char* name, uint64 value) {
    return ReplaceValue(name, B_UINT64_TYPE, 0, value);
}
status_t BMessage::ReplaceUInt64(const char* name, int32 index, uint64 value) {
    return ReplaceValue(name, B_UINT64_TYPE, index, value);
}
bool BMessage::HasUInt64(const char* name, int32 index) const {
    return HasData(name, B_UINT64_TYPE, index);
}

status_t BMessage::AddFloat(const char* name, float value) {
    return AddValue(name, B_FLOAT_TYPE, value);
}
status_t BMessage::FindFloat(const char* name, float* value) const {
    return FindValue(name, B_FLOAT_TYPE, 0, value);
}
status_t BMessage::FindFloat(const char* name, int32 index, float* value) const {
    return FindValue(name, B_FLOAT_TYPE, index, value);
}
status_t BMessage::ReplaceFloat(const char* name, float value) {
    return ReplaceValue(name, B_FLOAT_TYPE, 0, value);
}
status_t BMessage::ReplaceFloat(const char* name, int32 index, float value) {
    return ReplaceValue(name, B_FLOAT_TYPE, index, value);
}
bool BMessage::HasFloat(const char* name, int32 index) const {
    return HasData(name, B_FLOAT_TYPE, index);
}

status_t BMessage::AddDouble(const char* name, double value) {
    return AddValue(name, B_DOUBLE_TYPE, value);
}
status_t BMessage::FindDouble(const char* name, double* value) const {
    return FindValue(name, B_DOUBLE_TYPE, 0, value);
}
status_t BMessage::FindDouble(const char* name, int32 index, double* value) const {
    return FindValue(name, B_DOUBLE_TYPE, index, value);
}
status_t BMessage::ReplaceDouble(const char* name, double value) {
    return ReplaceValue(name, B_DOUBLE_TYPE, 0, value);
}
status_t BMessage::ReplaceDouble(const char* name, int32 index, double value) {
    return ReplaceValue(name, B_DOUBLE_TYPE, index, value);
}
bool BMessage::HasDouble(const char* name, int32 index) const {
    return HasData(name, B_DOUBLE_TYPE, index);
}

status_t BMessage::AddPoint(const char* name, BPoint value) {
    // Stored as the raw bytes of the object. This works while BPoint has exactly 8 bytes and BRect
    // 16, the sizes in fixed_size_of; with another size the add would be refused.
    return AddValue(name, B_POINT_TYPE, value);
}
status_t BMessage::FindPoint(const char* name, BPoint* value) const {
    return FindValue(name, B_POINT_TYPE, 0, value);
}
status_t BMessage::FindPoint(const char* name, int32 index, BPoint* value) const {
    return FindValue(name, B_POINT_TYPE, index, value);
}
status_t BMessage::ReplacePoint(const char* name, BPoint value) {
    return ReplaceValue(name, B_POINT_TYPE, 0, value);
}
status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint value) {
    return ReplaceValue(name, B_POINT_TYPE, index, value);
}
bool BMessage::HasPoint(const char* name, int32 index) const {
    return HasData(name, B_POINT_TYPE, index);
}

status_t BMessage::AddRect(const char* name, BRect value) {
    return AddValue(name, B_RECT_TYPE, value);
}
status_t BMessage::FindRect(const char* name, BRect* value) const {
    return FindValue(name, B_RECT_TYPE, 0, value);
}
status_t BMessage::FindRect(const char* name, int32 index, BRect* value) const {
    return FindValue(name, B_RECT_TYPE, index, value);
}
status_t BMessage::ReplaceRect(const char* name, BRect value) {
    return ReplaceValue(name, B_RECT_TYPE, 0, value);
}
status_t BMessage::ReplaceRect(const char* name, int32 index, BRect value) {
    return ReplaceValue(name, B_RECT_TYPE, index, value);
}
bool BMessage::HasRect(const char* name, int32 index) const {
    return HasData(name, B_RECT_TYPE, index);
}

status_t BMessage::AddBool(const char* name, bool value) {
    // Stored as one byte of 0 or 1, so the flat form does not depend on how the compiler
    // represents bool.
    const uint8 byte = value ? 1 : 0;
    return AddValue(name, B_BOOL_TYPE, byte);
}

status_t BMessage::FindBool(const char* name, bool* value) const {
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
    if (value == nullptr)
        return B_BAD_VALUE;
    // Read as a byte and then compared, since a flat message may contain any value there, and
    // copying something other than 0 or 1 straight into a bool is undefined. Every non-zero byte
    // counts as true.
    uint8 byte = 0;
    status_t status = FindValue(name, B_BOOL_TYPE, index, &byte);
    if (status == B_OK)
        *value = byte != 0;
    return status;
}

status_t BMessage::ReplaceBool(const char* name, bool value) {
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value) {
    const uint8 byte = value ? 1 : 0;
    return ReplaceValue(name, B_BOOL_TYPE, index, byte);
}

bool BMessage::HasBool(const char* name, int32 index) const {
    return HasData(name, B_BOOL_TYPE, index);
}

status_t BMessage::AddString(const char* name, const char* string) {
    if (string == nullptr)
        return B_BAD_VALUE;
    // The length includes the NUL, so AddTyped can store the text directly without making a
    // terminated copy first.
    return AddTyped(name, B_STRING_TYPE, string, static_cast<ssize_t>(std::strlen(string) + 1),
                    false);
}

status_t BMessage::AddString(const char* name, const BString& string) {
    return AddTyped(name, B_STRING_TYPE, string.String(), string.Length() + 1, false);
}

status_t BMessage::FindString(const char* name, const char** string) const {
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const {
    if (string == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    status_t status = FindField(name, B_STRING_TYPE, index, &data, nullptr);
    // No copy is made: the text belongs to the message and must not be used after the field is
    // changed or removed. The BString overload copies and is the one to use for keeping the text.
    if (status == B_OK)
        *string = static_cast<const char*>(data);
    return status;
}

status_t BMessage::FindString(const char* name, BString* string) const {
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const {
    if (string == nullptr)
        return B_BAD_VALUE;
    const char* value = nullptr;
    status_t status = FindString(name, index, &value);
    if (status == B_OK)
        string->SetTo(value);
    return status;
}

status_t BMessage::ReplaceString(const char* name, const char* string) {
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string) {
    if (string == nullptr)
        return B_BAD_VALUE;
    return ReplaceTyped(name, B_STRING_TYPE, index, string,
                        static_cast<ssize_t>(std::strlen(string) + 1));
}

status_t BMessage::ReplaceString(const char* name, const BString& string) {
    return ReplaceString(name, 0, string.String());
}

status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string) {
    return ReplaceString(name, index, string.String());
}

bool BMessage::HasString(const char* name, int32 index) const {
    return HasData(name, B_STRING_TYPE, index);
}

status_t BMessage::AddPointer(const char* name, const void* pointer) {
    // Only the address is stored; the message neither owns nor copies what it points to. The
    // object must therefore outlive any reader, and UnflattenFrom leaves such fields out when its
    // bytes come from outside.
    return AddValue(name, B_POINTER_TYPE, pointer);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const {
    return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const {
    return FindValue(name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer) {
    return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer) {
    return ReplaceValue(name, B_POINTER_TYPE, index, pointer);
}

bool BMessage::HasPointer(const char* name, int32 index) const {
    return HasData(name, B_POINTER_TYPE, index);
}

status_t BMessage::AddMessenger(const char* name, BMessenger messenger) {
    // The three numbers are stored instead of the object, so the field is plain bytes that copy
    // and flatten like any other.
    char data[kMessengerSize];
    encode_messenger(data, messenger);
    return AddTyped(name, B_MESSENGER_TYPE, data, sizeof(data), true);
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const {
    return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const {
    if (messenger == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = FindField(name, B_MESSENGER_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    if (size_t(size) != kMessengerSize)
        return B_BAD_DATA;
    *messenger = decode_messenger(static_cast<const char*>(data));
    return B_OK;
}

status_t BMessage::ReplaceMessenger(const char* name, BMessenger messenger) {
    return ReplaceMessenger(name, 0, messenger);
}

status_t BMessage::ReplaceMessenger(const char* name, int32 index, BMessenger messenger) {
    char data[kMessengerSize];
    encode_messenger(data, messenger);
    return ReplaceTyped(name, B_MESSENGER_TYPE, index, data, sizeof(data));
}

bool BMessage::HasMessenger(const char* name, int32 index) const {
    return HasData(name, B_MESSENGER_TYPE, index);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    // The folder's path goes along with the device and directory numbers. Without it, a message
    // unflattened in a later run could not find the entry again.
    const std::string data = encode_entry_ref(*ref);
    return AddTyped(name, B_REF_TYPE, data.data(), static_cast<ssize_t>(data.size()), false);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const {
    return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const {
    if (ref == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = FindField(name, B_REF_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    DecodedRef decoded;
    if (!decode_ref(static_cast<const char*>(data), size_t(size), &decoded))
        return B_BAD_DATA;
    // Built aside and moved into *ref at the end, so a failed lookup or a malformed item leaves
    // the caller's ref as it was. An empty stored name turns back into null.
    entry_ref found(decoded.device, decoded.directory,
                    decoded.name.empty() ? nullptr : decoded.name.c_str());
    if (!decoded.path.empty())
        found.set_parent_path(decoded.path.c_str());
    *ref = std::move(found);
    return B_OK;
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref) {
    return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    const std::string data = encode_entry_ref(*ref);
    return ReplaceTyped(name, B_REF_TYPE, index, data.data(), static_cast<ssize_t>(data.size()));
}

bool BMessage::HasRef(const char* name, int32 index) const {
    return HasData(name, B_REF_TYPE, index);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message) {
    if (message == nullptr)
        return B_BAD_VALUE;
    // The nested message is flattened on the spot, so the field holds a snapshot: later changes to
    // *message do not show up in it. Target, reply address and drop point are not part of the flat
    // form and are lost.
    const ssize_t size = message->FlattenedSize();
    std::string data(size_t(size), '\0');
    status_t status = message->Flatten(data.data(), size);
    if (status != B_OK)
        return status;
    return AddTyped(name, B_MESSAGE_TYPE, data.data(), size, false);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const {
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const {
    if (message == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = FindField(name, B_MESSAGE_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // Passing true keeps pointers, messengers and refs as stored, because outside bytes were
    // already filtered when they entered. If the stored bytes don't parse, *message ends up empty;
    // if the field isn't found, it stays untouched.
    return message->UnflattenFrom(static_cast<const char*>(data), size_t(size), true, 0);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message) {
    return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message) {
    if (message == nullptr)
        return B_BAD_VALUE;
    const ssize_t size = message->FlattenedSize();
    std::string data(size_t(size), '\0');
    status_t status = message->Flatten(data.data(), size);
    if (status != B_OK)
        return status;
    return ReplaceTyped(name, B_MESSAGE_TYPE, index, data.data(), size);
}

bool BMessage::HasMessage(const char* name, int32 index) const {
    return HasData(name, B_MESSAGE_TYPE, index);
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const {
    // Checks type and index as well as the name, so false can also mean that the field exists with
    // another type or fewer items.
    return FindField(name, type, index, nullptr, nullptr) == B_OK;
}

bool BMessage::HasSameData(const BMessage& other, bool ignoreFieldOrder, bool deep) const {
    // With equal numbers of fields and unique names, finding each of ours in the other is enough;
    // no search the other way is needed. The what codes of the two outer messages are not
    // compared.
    if (fFields.size() != other.fFields.size())
        return false;
    for (size_t i = 0; i < fFields.size(); ++i) {
        const Field& field = fFields[i];
        const Field* match =
            ignoreFieldOrder ? other.FindField(field.name.c_str()) : &other.fFields[i];
        if (match == nullptr || match->name != field.name || match->type != field.type ||
            match->count != field.count)
            return false;
        // Flat bytes of nested messages depend on the order of their fields, so a deep comparison
        // unpacks both sides and recurses. Their what codes do count. Without deep, they are
        // compared as plain bytes.
        if (deep && field.type == B_MESSAGE_TYPE) {
            for (uint32 item = 0; item < field.count; ++item) {
                BMessage mine;
                BMessage theirs;
                if (FindMessage(field.name.c_str(), item, &mine) != B_OK ||
                    other.FindMessage(field.name.c_str(), item, &theirs) != B_OK ||
                    mine.what != theirs.what || !mine.HasSameData(theirs, ignoreFieldOrder, true))
                    return false;
            }
        } else if (match->bytes != field.bytes) {
            // Values are compared as bytes and not by their type, so a float 0.0 and a float -0.0
            // count as different.
            return false;
        }
    }
    return true;
}

// #pragma mark - value or default

namespace {

template <typename T, typename Finder> T value_or(Finder find, T defaultValue) {
    T value{};
    // Every failure gives the default: a missing name, another type or an index out of range. A
    // caller who must tell these apart should use the Find calls.
    return find(&value) == B_OK ? value : defaultValue;
}

} // namespace

bool BMessage::GetBool(const char* name, bool defaultValue) const {
    return GetBool(name, 0, defaultValue);
}

bool BMessage::GetBool(const char* name, int32 index, bool defaultValue) const {
    return value_or<bool>([&](bool* v) { return FindBool(name, index, v); }, defaultValue);
}

int8 BMessage::GetInt8(const char* name, int8 defaultValue) const {
    return value_or<int8>([&](int8* v) { return FindInt8(name, v); }, defaultValue);
}

uint8 BMessage::GetUInt8(const char* name, uint8 defaultValue) const {
    return value_or<uint8>([&](uint8* v) { return FindUInt8(name, v); }, defaultValue);
}

int16 BMessage::GetInt16(const char* name, int16 defaultValue) const {
    return value_or<int16>([&](int16* v) { return FindInt16(name, v); }, defaultValue);
}

uint16 BMessage::GetUInt16(const char* name, uint16 defaultValue) const {
    return value_or<uint16>([&](uint16* v) { return FindUInt16(name, v); }, defaultValue);
}

int32 BMessage::GetInt32(const char* name, int32 defaultValue) const {
    return GetInt32(name, 0, defaultValue);
}

int32 BMessage::GetInt32(const char* name, int32 index, int32 defaultValue) const {
    return value_or<int32>([&](int32* v) { return FindInt32(name, index, v); }, defaultValue);
}

uint32 BMessage::GetUInt32(const char* name, uint32 defaultValue) const {
    return value_or<uint32>([&](uint32* v) { return FindUInt32(name, v); }, defaultValue);
}

int64 BMessage::GetInt64(const char* name, int64 defaultValue) const {
    return value_or<int64>([&](int64* v) { return FindInt64(name, v); }, defaultValue);
}

uint64 BMessage::GetUInt64(const char* name, uint64 defaultValue) const {
    return value_or<uint64>([&](uint64* v) { return FindUInt64(name, v); }, defaultValue);
}

float BMessage::GetFloat(const char* name, float defaultValue) const {
    return value_or<float>([&](float* v) { return FindFloat(name, v); }, defaultValue);
}

double BMessage::GetDouble(const char* name, double defaultValue) const {
    return value_or<double>([&](double* v) { return FindDouble(name, v); }, defaultValue);
}

const char* BMessage::GetString(const char* name, const char* defaultValue) const {
    return GetString(name, 0, defaultValue);
}

const char* BMessage::GetString(const char* name, int32 index, const char* defaultValue) const {
    const char* value = nullptr;
    // The result points either into the message or to the caller's own default, so it must be
    // neither freed nor kept past a change of the field.
    return FindString(name, index, &value) == B_OK ? value : defaultValue;
}

BPoint BMessage::GetPoint(const char* name, const BPoint& defaultValue) const {
    return value_or<BPoint>([&](BPoint* v) { return FindPoint(name, v); }, defaultValue);
}

BRect BMessage::GetRect(const char* name, const BRect& defaultValue) const {
    return value_or<BRect>([&](BRect* v) { return FindRect(name, v); }, defaultValue);
}

const void* BMessage::GetPointer(const char* name, const void* defaultValue) const {
    void* value = nullptr;
    return FindPointer(name, &value) == B_OK ? value : defaultValue;
}

status_t BMessage::SetBool(const char* name, bool value) {
    // Uses the same one-byte form as AddBool, so FindBool reads the value back whichever call
    // wrote it.
    const uint8 byte = value ? 1 : 0;
    return SetValue(name, B_BOOL_TYPE, byte);
}
status_t BMessage::SetInt8(const char* name, int8 value) {
    return SetValue(name, B_INT8_TYPE, value);
}
status_t BMessage::SetUInt8(const char* name, uint8 value) {
    return SetValue(name, B_UINT8_TYPE, value);
}
status_t BMessage::SetInt16(const char* name, int16 value) {
    return SetValue(name, B_INT16_TYPE, value);
}
status_t BMessage::SetUInt16(const char* name, uint16 value) {
    return SetValue(name, B_UINT16_TYPE, value);
}
status_t BMessage::SetInt32(const char* name, int32 value) {
    return SetValue(name, B_INT32_TYPE, value);
}
status_t BMessage::SetUInt32(const char* name, uint32 value) {
    return SetValue(name, B_UINT32_TYPE, value);
}
status_t BMessage::SetInt64(const char* name, int64 value) {
    return SetValue(name, B_INT64_TYPE, value);
}
status_t BMessage::SetUInt64(const char* name, uint64 value) {
    return SetValue(name, B_UINT64_TYPE, value);
}
status_t BMessage::SetFloat(const char* name, float value) {
    return SetValue(name, B_FLOAT_TYPE, value);
}
status_t BMessage::SetDouble(const char* name, double value) {
    return SetValue(name, B_DOUBLE_TYPE, value);
}
status_t BMessage::SetPoint(const char* name, const BPoint& value) {
    return SetValue(name, B_POINT_TYPE, value);
}
status_t BMessage::SetRect(const char* name, const BRect& value) {
    return SetValue(name, B_RECT_TYPE, value);
}
status_t BMessage::SetPointer(const char* name, const void* value) {
    return SetValue(name, B_POINTER_TYPE, value);
}

status_t BMessage::SetString(const char* name, const char* string) {
    if (string == nullptr)
        return B_BAD_VALUE;
    return SetData(name, B_STRING_TYPE, string, static_cast<ssize_t>(std::strlen(string) + 1),
                   false);
}

status_t BMessage::SetString(const char* name, const BString& string) {
    return SetString(name, string.String());
}

// #pragma mark - flattening

ssize_t BMessage::FlattenedSize() const {
    size_t size = kHeaderSize;
    for (const Field& field : fFields) {
        // An int32 field named "x" with one value gives 20 + 11 + 1 + 4 bytes, plus 4 for the
        // shared item size: 40. A string field "s" holding "ab" gives 20 + 11 + 1 + 3, plus 4 for
        // the item's own length: 39.
        size += kFieldHeaderSize + field.name.size() + field.bytes.size();
        size += field.fixedSize ? 4 : size_t(field.count) * 4;
    }
    return static_cast<ssize_t>(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const {
    if (buffer == nullptr)
        return B_BAD_VALUE;
    // This one test covers every unchecked put_at below, so FlattenedSize must be kept in step
    // with what is written here. A larger buffer is fine; the rest of it stays untouched.
    const ssize_t needed = FlattenedSize();
    if (size < needed)
        return B_BAD_VALUE;
    if (size_t(needed) > kMaxFlatSize)
        return B_NO_MEMORY;
    char* out = buffer;
    put_at<uint32>(out, kFlatMagic);
    put_at<uint16>(out, kFlatVersion);
    put_at<uint16>(out, 0);
    put_at<uint32>(out, static_cast<uint32>(needed));
    put_at<uint32>(out, what);
    put_at<uint32>(out, static_cast<uint32>(fFields.size()));
    for (const Field& field : fFields) {
        put_at<uint32>(out, field.type);
        put_at<uint8>(out, field.fixedSize ? kFieldFixed : 0);
        // The length field has 16 bits, so a longer name is written only up to 65535 bytes. Less
        // is then written than was computed, which the end of the function corrects.
        const size_t nameLength = std::min<size_t>(field.name.size(), UINT16_MAX);
        put_at<uint16>(out, static_cast<uint16>(nameLength));
        std::memcpy(out, field.name.data(), nameLength);
        out += nameLength;
        put_at<uint32>(out, field.count);
        if (field.fixedSize) {
            // One size for all items lets the whole block be copied at once. Variable items need a
            // length in front of each, because offsets are not written and are rebuilt on reading.
            put_at<uint32>(out, field.itemSize);
            std::memcpy(out, field.bytes.data(), field.bytes.size());
            out += field.bytes.size();
        } else {
            for (uint32 i = 0; i < field.count; ++i) {
                const size_t itemSize = field.ItemSize(i);
                put_at<uint32>(out, static_cast<uint32>(itemSize));
                std::memcpy(out, field.ItemData(i), itemSize);
                out += itemSize;
            }
        }
    }
    // A name longer than the format holds was cut short: close the gap so
    // the declared total stays exact.
    const size_t written = size_t(out - buffer);
    if (written != size_t(needed)) {
        // Offset 8 is the total, after magic, version and flags.
        char* header = buffer + 8;
        put_at<uint32>(header, static_cast<uint32>(written));
    }
    return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const {
    if (stream == nullptr)
        return B_BAD_VALUE;
    const ssize_t needed = FlattenedSize();
    std::string buffer(size_t(needed), '\0');
    status_t status = Flatten(buffer.data(), needed);
    if (status != B_OK)
        return status;
    uint32 total = 0;
    // The total is read back from the header instead of using needed, which is larger when a name
    // was cut short. Readers take as many bytes as the header declares, so exactly that many must
    // go out.
    std::memcpy(&total, buffer.data() + 8, sizeof(total));
    status = stream->WriteExactly(buffer.data(), total);
    if (status == B_OK && size != nullptr)
        *size = total;
    return status;
}

status_t BMessage::Unflatten(const char* flatBuffer) {
    if (flatBuffer == nullptr)
        return B_BAD_VALUE;
    // Without a size, the header's own total is all there is to go by.
    uint32 magic = 0;
    uint32 total = 0;
    // The caller must guarantee the readable length: first these 4 bytes, then up to byte 12 for
    // the total, and finally as many bytes as the total says. Where the length is known, use the
    // overload that takes it.
    std::memcpy(&magic, flatBuffer, sizeof(magic));
    if (magic != kFlatMagic) {
        // A failed read leaves an empty message with what 0, as UnflattenFrom does, so old
        // contents can't be mistaken for the new.
        MakeEmpty();
        what = 0;
        return B_NOT_A_MESSAGE;
    }
    std::memcpy(&total, flatBuffer + 8, sizeof(total));
    // Damaged bytes may claim any length: bounded as a stream's are, they
    // are never read further than a message may reach.
    if (total < kHeaderSize || total > kMaxFlatSize) {
        MakeEmpty();
        what = 0;
        return B_BAD_DATA;
    }
    return UnflattenFrom(flatBuffer, total, false, 0);
}

status_t BMessage::Unflatten(const char* flatBuffer, size_t size) {
    if (flatBuffer == nullptr)
        return B_BAD_VALUE;
    // The given size is an upper limit, not an exact length: a block whose header declares less is
    // read, and the bytes behind it are ignored.
    return UnflattenFrom(flatBuffer, size, false, 0);
}

status_t BMessage::Unflatten(BDataIO* stream) {
    if (stream == nullptr)
        return B_BAD_VALUE;
    // Done before the first read, so whichever way the stream fails, the message is empty.
    MakeEmpty();
    what = 0;
    std::string buffer(kHeaderSize, '\0');
    size_t got = 0;
    status_t status = stream->ReadExactly(buffer.data(), kHeaderSize, &got);
    // If nothing arrived, the stream's own status is passed on, so a caller reading messages in a
    // row can recognise the end. A header that breaks off halfway is reported as no message.
    if (status != B_OK)
        return got == 0 ? status : B_NOT_A_MESSAGE;
    uint32 magic = 0;
    uint32 total = 0;
    std::memcpy(&magic, buffer.data(), sizeof(magic));
    std::memcpy(&total, buffer.data() + 8, sizeof(total));
    if (magic != kFlatMagic)
        return B_NOT_A_MESSAGE;
    if (total < kHeaderSize || total > kMaxFlatSize)
        return B_BAD_DATA;
    // Grow with what actually arrives, so a stream that claims a huge size
    // and ends early costs no more memory than it sent.
    constexpr size_t kChunk = 64 * 1024;
    // With a total of 150000 the buffer goes from 20 bytes to 65556, then 131092, and a last piece
    // of 18908 completes it. The loop does not run when the message is only a header.
    while (buffer.size() < total) {
        const size_t start = buffer.size();
        const size_t chunk = std::min(kChunk, size_t(total) - start);
        buffer.resize(start + chunk);
        size_t read = 0;
        status = stream->ReadExactly(buffer.data() + start, chunk, &read);
        if (status != B_OK)
            return B_BAD_DATA;
    }
    return UnflattenFrom(buffer.data(), buffer.size(), false, 0);
}

status_t BMessage::UnflattenFrom(const char* data, size_t size, bool trusted, int depth) {
    // Old contents go before anything is checked. The target, flags and delivery record are not
    // touched, so a message keeps its waiter across an unflatten.
    fFields.clear();
    fCurrentSpecifier = -1;
    what = 0;
    // Fields read before the fault are thrown away as well: a caller sees either the whole message
    // or an empty one.
    auto fail = [this](status_t status) {
        fFields.clear();
        what = 0;
        return status;
    };
    if (depth > kMaxNesting)
        return fail(B_BAD_DATA);
    Reader header(data, size);
    uint32 magic = 0;
    uint16 version = 0;
    uint16 flags = 0;
    uint32 total = 0;
    uint32 command = 0;
    uint32 fieldCount = 0;
    // A wrong or missing magic has its own error, which tells data that isn't a message from a
    // damaged message. The flags read next are not examined.
    if (!header.Get(&magic) || magic != kFlatMagic)
        return fail(B_NOT_A_MESSAGE);
    if (!header.Get(&version) || !header.Get(&flags) || !header.Get(&total) ||
        !header.Get(&command) || !header.Get(&fieldCount))
        return fail(B_BAD_DATA);
    // The total may be smaller than size but not larger. AddMessage can store unused bytes behind
    // a nested message whose name was cut short, and these are skipped here.
    if (version != kFlatVersion || total < kHeaderSize || total > size)
        return fail(B_BAD_DATA);
    // Limited to the declared total, so no field can reach into bytes behind the message even if
    // size would allow it.
    Reader reader(data + kHeaderSize, total - kHeaderSize);
    // Each field needs at least 11 bytes of header, so 1000 bytes can hold no more than 90. An
    // impossible count is refused before any work. The reserve that follows is limited to 64
    // fields, and further ones make the list grow normally.
    if (fieldCount > reader.Left() / kFieldHeaderSize)
        return fail(B_BAD_DATA);
    fFields.reserve(std::min<uint32>(fieldCount, 64));

    for (uint32 f = 0; f < fieldCount; ++f) {
        type_code type = 0;
        uint8 fieldFlags = 0;
        uint16 nameLength = 0;
        const char* nameData = nullptr;
        uint32 count = 0;
        if (!reader.Get(&type) || !reader.Get(&fieldFlags) || !reader.Get(&nameLength) ||
            !reader.Take(nameLength, &nameData) || !reader.Get(&count))
            return fail(B_BAD_DATA);
        // The name is handed on as a C string, where an embedded NUL would cut it and could merge
        // two different fields. B_ANY_TYPE is a wildcard for lookups and can't be the type of a
        // stored field.
        if (type == B_ANY_TYPE || std::memchr(nameData, '\0', nameLength) != nullptr)
            return fail(B_BAD_DATA);
        const std::string name(nameData, nameLength);
        const bool fixed = (fieldFlags & kFieldFixed) != 0;
        if (fixed && is_variable_type(type))
            return fail(B_BAD_DATA);
        // A name may occur twice in the flat form: with the same type, the later items are
        // appended to the existing field. A different type is refused.
        if (const Field* existing = FindField(name.c_str());
            existing != nullptr && existing->type != type)
            return fail(B_BAD_DATA);

        if (fixed) {
            uint32 itemSize = 0;
            if (!reader.Get(&itemSize))
                return fail(B_BAD_DATA);
            const size_t required = fixed_size_of(type);
            // An item size of 0 with a count above 0 would let a few bytes claim billions of
            // items, as the test against the bytes left cannot limit it.
            if ((required != 0 && itemSize != required) || (itemSize == 0 && count != 0))
                return fail(B_BAD_DATA);
            // Dividing avoids the overflow that count times itemSize could cause. After this test
            // the product is known to fit in the remaining bytes.
            if (itemSize != 0 && count > reader.Left() / itemSize)
                return fail(B_BAD_DATA);
            const char* items = nullptr;
            if (!reader.Take(size_t(count) * itemSize, &items))
                return fail(B_BAD_DATA);
            // The items have already been taken, so skipping leaves the reader at the next field.
            // No field is made, in keeping with the rule that a stored field has at least one
            // item.
            if (count == 0)
                continue;
            // Pointers mean nothing outside this run, and a messenger token
            // from outside must never reach one of our live targets.
            if (type == B_POINTER_TYPE && !trusted)
                continue;
            for (uint32 i = 0; i < count; ++i) {
                const char* item = items + size_t(i) * itemSize;
                char emptyMessenger[kMessengerSize];
                if (type == B_MESSENGER_TYPE && !trusted) {
                    // Each messenger is replaced by an empty one rather than left out, so the
                    // field keeps its name, its count and the index of every item.
                    encode_messenger(emptyMessenger, BMessenger());
                    item = emptyMessenger;
                }
                status_t status = AddTyped(name.c_str(), type, item, itemSize, true);
                if (status != B_OK)
                    return fail(B_BAD_DATA);
            }
            continue;
        }

        // Each variable item has at least its 4-byte length, so a count above a quarter of the
        // bytes left can't be true.
        if (count > reader.Left() / 4)
            return fail(B_BAD_DATA);
        for (uint32 i = 0; i < count; ++i) {
            uint32 itemSize = 0;
            const char* item = nullptr;
            if (!reader.Get(&itemSize) || !reader.Take(itemSize, &item))
                return fail(B_BAD_DATA);
            status_t status = B_OK;
            if (type == B_MESSAGE_TYPE) {
                // Kept as flat bytes without looking inside; FindMessage parses them when they are
                // asked for.
                if (trusted) {
                    status = AddTyped(name.c_str(), type, item, itemSize, false);
                } else {
                    BMessage nested;
                    // The depth grows with each level, which is what makes kMaxNesting take
                    // effect. The result is flattened again by AddMessage, so what is stored has
                    // already lost its pointers and live messengers at every level.
                    status = nested.UnflattenFrom(item, itemSize, false, depth + 1);
                    if (status == B_OK)
                        status = AddMessage(name.c_str(), &nested);
                }
            } else if (type == B_REF_TYPE) {
                DecodedRef decoded;
                if (!decode_ref(item, itemSize, &decoded))
                    return fail(B_BAD_DATA);
                // The form has been checked in both cases. Only bytes from outside are looked up
                // again by path, as their device numbers may name something else in this run.
                if (trusted) {
                    status = AddTyped(name.c_str(), type, item, itemSize, false);
                } else {
                    const std::string ref = reresolve_ref(decoded);
                    status = AddTyped(name.c_str(), type, ref.data(),
                                      static_cast<ssize_t>(ref.size()), false);
                }
            } else {
                status = AddTyped(name.c_str(), type, item, itemSize, false);
            }
            if (status != B_OK)
                return fail(B_BAD_DATA);
        }
    }
    // Bytes left after the last field mean that the count and the total disagree, so the block is
    // refused as damaged.
    if (reader.Left() != 0)
        return fail(B_BAD_DATA);
    // Set only once everything has been read, so a message that failed never shows the new code.
    what = command;
    return B_OK;
}

// #pragma mark - printing

void BMessage::PrintToStream() const {
    PrintIndented(0);
}

void BMessage::PrintIndented(int depth) const {
    // Each depth step is four spaces. Fields are printed one step inside their message, so a
    // nested message is printed at depth + 2, which puts it one step inside the field that holds
    // it.
    const std::string indent(size_t(depth) * 4, ' ');
    std::printf("%sBMessage('%s' 0x%08" PRIx32 ") {\n", indent.c_str(), type_name(what).c_str(),
                what);
    for (const Field& field : fFields) {
        for (uint32 i = 0; i < field.count; ++i) {
            const char* data = field.ItemData(i);
            const size_t size = field.ItemSize(i);
            std::printf("%s    %s[%" PRIu32 "] '%s' = ", indent.c_str(), field.name.c_str(), i,
                        type_name(field.type).c_str());
            // The argument only selects the type; its value is ignored. The item's size isn't
            // compared here because AddTyped has already enforced it for each of the types read
            // this way.
            auto as = [data]<typename T>(T) {
                T value;
                std::memcpy(&value, data, sizeof(T));
                return value;
            };
            switch (field.type) {
            case B_BOOL_TYPE:
                std::printf("%s\n", data[0] != 0 ? "true" : "false");
                break;
            case B_INT8_TYPE:
                std::printf("%d\n", int(as(int8())));
                break;
            case B_UINT8_TYPE:
                std::printf("%u\n", unsigned(as(uint8())));
                break;
            case B_INT16_TYPE:
                std::printf("%d\n", int(as(int16())));
                break;
            case B_UINT16_TYPE:
                std::printf("%u\n", unsigned(as(uint16())));
                break;
            case B_INT32_TYPE:
                std::printf("%" PRId32 "\n", as(int32()));
                break;
            case B_UINT32_TYPE:
                std::printf("%" PRIu32 "\n", as(uint32()));
                break;
            case B_INT64_TYPE:
                std::printf("%" PRId64 "\n", as(int64()));
                break;
            case B_UINT64_TYPE:
                std::printf("%" PRIu64 "\n", as(uint64()));
                break;
            case B_FLOAT_TYPE:
                std::printf("%g\n", double(as(float())));
                break;
            case B_DOUBLE_TYPE:
                std::printf("%g\n", as(double()));
                break;
            case B_POINT_TYPE: {
                const BPoint point = as(BPoint());
                std::printf("BPoint(%g, %g)\n", double(point.x), double(point.y));
                break;
            }
            case B_RECT_TYPE: {
                const BRect rect = as(BRect());
                std::printf("BRect(%g, %g, %g, %g)\n", double(rect.left), double(rect.top),
                            double(rect.right), double(rect.bottom));
                break;
            }
            case B_POINTER_TYPE:
                std::printf("%p\n", as(static_cast<void*>(nullptr)));
                break;
            case B_STRING_TYPE:
                // Printing without a length relies on the NUL that AddTyped and ReplaceTyped make
                // sure of.
                std::printf("\"%s\"\n", data);
                break;
            case B_REF_TYPE: {
                DecodedRef ref;
                if (decode_ref(data, size, &ref))
                    std::printf("entry_ref(%" PRId32 ", %" PRId64 ", \"%s\") in \"%s\"\n",
                                ref.device, ref.directory, ref.name.c_str(), ref.path.c_str());
                else
                    std::printf("(bad ref)\n");
                break;
            }
            case B_MESSENGER_TYPE: {
                int32 values[3];
                std::memcpy(values, data, sizeof(values));
                std::printf("BMessenger(team %" PRId32 ", looper %" PRId32 ", handler %" PRId32
                            ")\n",
                            values[0], values[1], values[2]);
                break;
            }
            case B_MESSAGE_TYPE: {
                BMessage nested;
                std::printf("\n");
                // Depth 0 and true as in FindMessage, so pointers and messengers are shown as they
                // are stored. Bytes that don't parse print nothing but the empty line.
                if (nested.UnflattenFrom(data, size, true, 0) == B_OK)
                    nested.PrintIndented(depth + 2);
                break;
            }
            default: {
                std::printf("(%zu bytes)", size);
                // Types without their own case show their size and at most the first 16 bytes in
                // hex; a longer item of 40 bytes, say, ends in dots.
                for (size_t b = 0; b < std::min<size_t>(size, 16); ++b)
                    std::printf(" %02x", static_cast<unsigned char>(data[b]));
                std::printf(size > 16 ? " ...\n" : "\n");
                break;
            }
            }
        }
    }
    std::printf("%s}\n", indent.c_str());
}

// #pragma mark - delivery

bool BMessage::WasDelivered() const {
    return (fFlags & BPrivate::kMessageDelivered) != 0;
}

bool BMessage::IsSourceWaiting() const {
    // True only for a sender blocked on a reply slot that has not been answered. A sender that
    // merely named a reply address is not waiting in this sense.
    return fDelivery != nullptr && fDelivery->waiter != nullptr &&
           (fFlags & BPrivate::kMessageReplied) == 0;
}

bool BMessage::IsSourceRemote() const {
    return false;
}

BMessenger BMessage::ReturnAddress() const {
    // An explicit reply address wins. A delivered message without one goes back to the application
    // itself, if there is one, and otherwise the result is an invalid messenger, which SendReply
    // turns into B_BAD_REPLY.
    if (fDelivery != nullptr && fDelivery->replyTo.IsValid())
        return fDelivery->replyTo;
    if ((fFlags & BPrivate::kMessageDelivered) != 0 && be_app != nullptr)
        return be_app_messenger;
    return BMessenger();
}

const BMessage* BMessage::Previous() const {
    // Set only on replies, and owned by the reply: the pointer is good for as long as this message
    // keeps its delivery record.
    return fDelivery != nullptr ? fDelivery->previous.get() : nullptr;
}

bool BMessage::WasDropped() const {
    return (fFlags & BPrivate::kMessageDropped) != 0;
}

BPoint BMessage::DropPoint(BPoint* offset) const {
    // A message that wasn't dropped gives (0, 0) for both values, which is also a possible drop
    // point; ask WasDropped to tell them apart.
    if (!WasDropped() || fDelivery == nullptr) {
        if (offset != nullptr)
            *offset = BPoint(0, 0);
        return BPoint(0, 0);
    }
    if (offset != nullptr)
        *offset = fDelivery->dropOffset;
    return fDelivery->dropPoint;
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo) {
    BMessage reply(command);
    return SendReply(&reply, replyTo, B_INFINITE_TIMEOUT);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout) {
    BMessenger replyMessenger;
    if (replyTo != nullptr)
        replyMessenger = BMessenger(replyTo);
    return SendReply(reply, replyMessenger, timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout) {
    if (reply == nullptr)
        return B_BAD_VALUE;
    if (!WasDelivered())
        return B_BAD_REPLY;
    // The reply is copied, so the caller keeps its message and may reuse or destroy it at once.
    auto copy = std::make_unique<BMessage>(*reply);
    MessageInternals::MarkReply(copy.get(), *this);
    if (replyTo.IsValid())
        MessageInternals::SetReplyTo(copy.get(), replyTo);
    if (fDelivery != nullptr && fDelivery->waiter != nullptr) {
        // A waiting sender takes one answer, and a second attempt is refused. Without a waiter the
        // reply is an ordinary message to the return address, and several may be sent.
        if ((fFlags & BPrivate::kMessageReplied) != 0)
            return B_DUPLICATE_REPLY;
        // Set before the delivery, so even when that fails the destructor won't send B_NO_REPLY on
        // top.
        fFlags |= BPrivate::kMessageReplied;
        // This path puts the reply straight into the sender's slot, past any looper. The mark is
        // what allows the sender to answer the reply in turn, since SendReply requires
        // WasDelivered.
        MessageInternals::MarkDelivered(copy.get());
        return fDelivery->waiter->Deliver(std::move(copy));
    }
    const BMessenger target = ReturnAddress();
    if (!target.IsValid())
        return B_BAD_REPLY;
    fFlags |= BPrivate::kMessageReplied;
    return MessengerInternals::Send(target, *copy, timeout);
}

status_t BMessage::SendReply(uint32 command, BMessage* replyToReply) {
    BMessage reply(command);
    return SendReply(&reply, replyToReply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}

status_t BMessage::SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout,
                             bigtime_t replyTimeout) {
    if (reply == nullptr || replyToReply == nullptr)
        return B_BAD_VALUE;
    if (!WasDelivered())
        return B_BAD_REPLY;
    auto copy = std::make_unique<BMessage>(*reply);
    MessageInternals::MarkReply(copy.get(), *this);
    if (fDelivery != nullptr && fDelivery->waiter != nullptr) {
        if ((fFlags & BPrivate::kMessageReplied) != 0)
            return B_DUPLICATE_REPLY;
        fFlags |= BPrivate::kMessageReplied;
        // The slot is shared between this call and the copy. If Wait gives up at its timeout, the
        // receiver can still deliver into the slot without touching freed memory.
        auto slot = std::make_shared<ReplySlot>();
        // Makes this side the one that waits. If the receiver destroys the reply without
        // answering, its destructor puts B_NO_REPLY into the slot and ends the wait below.
        MessageInternals::SetWaiter(copy.get(), slot);
        MessageInternals::MarkDelivered(copy.get());
        status_t status = fDelivery->waiter->Deliver(std::move(copy));
        if (status != B_OK)
            return status;
        // Only replyTimeout matters on this path, as placing a reply in a slot has no queue to
        // wait for. sendTimeout is used when the reply goes to a looper.
        return slot->Wait(replyTimeout, replyToReply);
    }
    const BMessenger target = ReturnAddress();
    if (!target.IsValid())
        return B_BAD_REPLY;
    fFlags |= BPrivate::kMessageReplied;
    return MessengerInternals::SendAndWait(target, *copy, replyToReply, sendTimeout, replyTimeout);
}

// #pragma mark - scripting specifiers

status_t BMessage::AddSpecifier(const char* property) {
    if (property == nullptr)
        return B_BAD_VALUE;
    BMessage specifier(B_DIRECT_SPECIFIER);
    specifier.AddString("property", property);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, int32 index) {
    if (property == nullptr)
        return B_BAD_VALUE;
    BMessage specifier(B_INDEX_SPECIFIER);
    specifier.AddString("property", property);
    specifier.AddInt32("index", index);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, int32 index, int32 range) {
    // Only a negative range is refused; the index is stored as given, negative or not.
    if (property == nullptr || range < 0)
        return B_BAD_VALUE;
    BMessage specifier(B_RANGE_SPECIFIER);
    specifier.AddString("property", property);
    specifier.AddInt32("index", index);
    specifier.AddInt32("range", range);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, const char* name) {
    if (property == nullptr || name == nullptr)
        return B_BAD_VALUE;
    BMessage specifier(B_NAME_SPECIFIER);
    specifier.AddString("property", property);
    specifier.AddString("name", name);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const BMessage* specifier) {
    // Every AddSpecifier overload ends here. The specifiers are items of one message field, so
    // they are copied and flattened with the message. A null specifier is refused by AddMessage.
    status_t status = AddMessage(B_SPECIFIER_ENTRY, specifier);
    if (status == B_OK) {
        int32 count = 0;
        GetInfo(B_SPECIFIER_ENTRY, nullptr, &count);
        // The newest specifier becomes the current one: after the third is added, the index is 2.
        // They are thus handled last in, first out, with PopSpecifier stepping back.
        fCurrentSpecifier = count - 1;
    }
    return status;
}

status_t BMessage::SetCurrentSpecifier(int32 index) {
    int32 count = 0;
    // Without any specifier the field doesn't exist, and the request counts as bad script syntax
    // rather than a bad index.
    if (GetInfo(B_SPECIFIER_ENTRY, nullptr, &count) != B_OK)
        return B_BAD_SCRIPT_SYNTAX;
    if (index < 0 || index >= count)
        return B_BAD_INDEX;
    fCurrentSpecifier = index;
    return B_OK;
}

status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier, int32* what,
                                       const char** property) const {
    // Written even when the call fails, so a caller can see the -1 that stands for no current
    // specifier.
    if (index != nullptr)
        *index = fCurrentSpecifier;
    if (fCurrentSpecifier < 0)
        return B_BAD_SCRIPT_SYNTAX;
    // Without a message to unpack into, what and property are not filled in, even if the caller
    // passed pointers for them.
    if (specifier == nullptr)
        return B_OK;
    status_t status = FindMessage(B_SPECIFIER_ENTRY, fCurrentSpecifier, specifier);
    if (status != B_OK)
        return status;
    if (what != nullptr)
        *what = static_cast<int32>(specifier->what);
    // The returned text lies inside *specifier and is valid only while that message is unchanged.
    // A specifier without the property gives null and still counts as success.
    if (property != nullptr && specifier->FindString("property", property) != B_OK)
        *property = nullptr;
    return B_OK;
}

bool BMessage::HasSpecifiers() const {
    return fCurrentSpecifier >= 0;
}

status_t BMessage::PopSpecifier() {
    if (fCurrentSpecifier < 0 || !WasDelivered())
        return B_BAD_VALUE;
    // Only the position moves; the specifier stays in the message and SetCurrentSpecifier can
    // return to it. From 0 it goes to -1, after which HasSpecifiers is false.
    --fCurrentSpecifier;
    return B_OK;
}

// #pragma mark - kit internals

namespace BPrivate {

void MessageInternals::SetTarget(BMessage* message, int32 handlerToken) {
    // The flag and the token are changed together. A negative token clears the flag, so HasTarget
    // is true only for tokens of 0 and up.
    message->fTarget = handlerToken;
    if (handlerToken >= 0)
        message->fFlags |= kMessageHasTarget;
    else
        message->fFlags &= ~uint32(kMessageHasTarget);
}

bool MessageInternals::HasTarget(const BMessage* message) {
    return (message->fFlags & kMessageHasTarget) != 0;
}

int32 MessageInternals::Target(const BMessage* message) {
    return message->fTarget;
}

MessageDelivery& MessageInternals::Delivery(BMessage* message) {
    // The record is made on first use, so a message that is only filled and read never allocates
    // one.
    if (message->fDelivery == nullptr)
        message->fDelivery = std::make_unique<MessageDelivery>();
    return *message->fDelivery;
}

void MessageInternals::SetReplyTo(BMessage* message, const BMessenger& replyTo) {
    Delivery(message).replyTo = replyTo;
}

void MessageInternals::SetWaiter(BMessage* message, std::shared_ptr<ReplySlot> waiter) {
    Delivery(message).waiter = std::move(waiter);
    // A new waiter has not been answered yet. If the flag stayed from an earlier reply, SendReply
    // would refuse to answer and the destructor would stay silent, leaving the new sender waiting.
    message->fFlags &= ~uint32(kMessageReplied);
}

void MessageInternals::MarkDelivered(BMessage* message) {
    message->fFlags |= kMessageDelivered;
}

void MessageInternals::MarkReply(BMessage* reply, const BMessage& original) {
    reply->fFlags |= kMessageIsReply;
    // A copied message has neither waiter nor delivery record, apart from a drop point. Destroying
    // the reply therefore never answers the sender by mistake, and the previous messages of a long
    // exchange do not pile up inside each other.
    Delivery(reply).previous = std::make_unique<BMessage>(original);
}

status_t MessageInternals::UnflattenTrusted(BMessage* message, const void* data, size_t size) {
    // Only for bytes flattened in this same run: pointers and messenger tokens are kept as live
    // values and nested messages are stored without being parsed.
    return message->UnflattenFrom(static_cast<const char*>(data), size, true, 0);
}

void MessageAccess::SetDropped(BMessage* message, BPoint dropPoint, BPoint offset) {
    // Getting the record first makes sure that it exists whenever the flag is set, which
    // CopyDropFrom depends on.
    MessageDelivery& delivery = MessageInternals::Delivery(message);
    delivery.dropPoint = dropPoint;
    delivery.dropOffset = offset;
    message->fFlags |= kMessageDropped;
}

void MessageAccess::ClearDropped(BMessage* message) {
    // The points stay in the record, but DropPoint and copies look at the flag first and no longer
    // see them.
    message->fFlags &= ~uint32(kMessageDropped);
}

void MessageAccess::SetDelivered(BMessage* message) {
    message->fFlags |= kMessageDelivered;
}

} // namespace BPrivate
