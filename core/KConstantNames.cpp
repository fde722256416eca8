/*
 * Turns message codes, type codes and message fields into readable text. The name functions return
 * string constants, found by scanning kCommands or kTypes or by indexing kSpecifiers, with a fixed
 * text for unknown codes. seewhat and sprint_data write into the caller's buffer instead and
 * return the length of the text, which Written limits to what fits. No state is kept between
 * calls.
 */
#include <KConstantNames.h>

#include <AppDefs.h>
#include <Message.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// One table row; name points to a string literal, so it stays valid for the whole run.
struct Name {
    uint32 code;
    const char* name;
};

// Rows may stand in any order, because Lookup compares codes and does not use positions.
constexpr Name kCommands[] = {
    {B_ARCHIVED_OBJECT, "B_ARCHIVED_OBJECT"},
    {B_SIMPLE_DATA, "B_SIMPLE_DATA"},
    {B_MESSAGE_NOT_UNDERSTOOD, "B_MESSAGE_NOT_UNDERSTOOD"},
    {B_COUNT_PROPERTIES, "B_COUNT_PROPERTIES"},
    {B_CREATE_PROPERTY, "B_CREATE_PROPERTY"},
    {B_DELETE_PROPERTY, "B_DELETE_PROPERTY"},
    {B_EXECUTE_PROPERTY, "B_EXECUTE_PROPERTY"},
    {B_GET_PROPERTY, "B_GET_PROPERTY"},
    {B_SET_PROPERTY, "B_SET_PROPERTY"},
    {B_REPLY, "B_REPLY"},
    {B_GET_SUPPORTED_SUITES, "B_GET_SUPPORTED_SUITES"},
    {B_ABOUT_REQUESTED, "B_ABOUT_REQUESTED"},
    {B_QUIT_REQUESTED, "B_QUIT_REQUESTED"},
    {B_REFS_RECEIVED, "B_REFS_RECEIVED"},
};

// The position is the specifier's value, from 0 for B_NO_SPECIFIER to 7 for B_ID_SPECIFIER.
// Inserting or moving an entry would make name_of_specifier return wrong names.
constexpr const char* kSpecifiers[] = {
    "B_NO_SPECIFIER",    "B_DIRECT_SPECIFIER",
    "B_INDEX_SPECIFIER", "B_REVERSE_INDEX_SPECIFIER",
    "B_RANGE_SPECIFIER", "B_REVERSE_RANGE_SPECIFIER",
    "B_NAME_SPECIFIER",  "B_ID_SPECIFIER",
};

constexpr Name kTypes[] = {
    {B_BOOL_TYPE, "B_BOOL_TYPE"},
    {B_POINT_TYPE, "B_POINT_TYPE"},
    {B_INT8_TYPE, "B_INT8_TYPE"},
    {B_CHAR_TYPE, "B_CHAR_TYPE"},
    {B_COLOR_8_BIT_TYPE, "B_COLOR_8_BIT_TYPE"},
    {B_STRING_TYPE, "B_STRING_TYPE"},
    {B_DOUBLE_TYPE, "B_DOUBLE_TYPE"},
    {B_FLOAT_TYPE, "B_FLOAT_TYPE"},
    {B_GRAYSCALE_8_BIT_TYPE, "B_GRAYSCALE_8_BIT_TYPE"},
    {B_INT64_TYPE, "B_INT64_TYPE"},
    {B_INT32_TYPE, "B_INT32_TYPE"},
    {B_MIME_TYPE, "B_MIME_TYPE"},
    {B_MIME_STRING_TYPE, "B_MIME_STRING_TYPE"},
    {B_MONOCHROME_1_BIT_TYPE, "B_MONOCHROME_1_BIT_TYPE"},
    {B_MESSAGE_TYPE, "B_MESSAGE_TYPE"},
    {B_MESSENGER_TYPE, "B_MESSENGER_TYPE"},
    {B_OFF_T_TYPE, "B_OFF_T_TYPE"},
    {B_OBJECT_TYPE, "B_OBJECT_TYPE"},
    {B_PATTERN_TYPE, "B_PATTERN_TYPE"},
    {B_POINTER_TYPE, "B_POINTER_TYPE"},
    {B_RAW_TYPE, "B_RAW_TYPE"},
    {B_RECT_TYPE, "B_RECT_TYPE"},
    {B_RGB_32_BIT_TYPE, "B_RGB_32_BIT_TYPE"},
    {B_RGB_COLOR_TYPE, "B_RGB_COLOR_TYPE"},
    {B_REF_TYPE, "B_REF_TYPE"},
    {B_INT16_TYPE, "B_INT16_TYPE"},
    {B_SIZE_T_TYPE, "B_SIZE_T_TYPE"},
    {B_SSIZE_T_TYPE, "B_SSIZE_T_TYPE"},
    {B_TIME_TYPE, "B_TIME_TYPE"},
    {B_UINT8_TYPE, "B_UINT8_TYPE"},
    {B_UINT64_TYPE, "B_UINT64_TYPE"},
    {B_UINT32_TYPE, "B_UINT32_TYPE"},
    {B_UINT16_TYPE, "B_UINT16_TYPE"},
};

// N is deduced from the array, so a table can grow without a separate count. The first equal code
// wins, and nullptr lets each caller choose its own fallback.
template <size_t N> const char* Lookup(const Name (&table)[N], uint32 code) {
    for (const Name& entry : table) {
        if (entry.code == code)
            return entry.name;
    }
    return nullptr;
}

// snprintf returns the length the whole text needs, not what it stored. Five characters for a
// 4-byte buffer return 5, and min(5, 3) gives 3, the characters in front of the terminator.
int32 Written(int result, size_t bufferSize) {
    // A size of 0 must leave here, because bufferSize - 1 would wrap round to a huge number.
    if (result < 0 || bufferSize == 0)
        return 0;
    return static_cast<int32>(std::min(static_cast<size_t>(result), bufferSize - 1));
}

} // namespace

const char* name_of_command(int32 what) {
    const char* name = Lookup(kCommands, static_cast<uint32>(what));
    return name != nullptr ? name : name_of_specifier(what);
}

const char* name_of_specifier(int32 what) {
    // The negative test comes first, since such a value would index in front of the array.
    if (what < 0 || what >= static_cast<int32>(std::size(kSpecifiers)))
        return "???";
    return kSpecifiers[what];
}

const char* name_of_data_type(uint32 type) {
    const char* name = Lookup(kTypes, type);
    return name != nullptr ? name : "unknown data type";
}

int32 seewhat(uint32 code, char* buffer, size_t bufferSize) {
    // The longest result takes nine bytes, eight hex digits and the terminator. A smaller buffer
    // gets an empty string, not a shortened code.
    if (buffer == nullptr || bufferSize < 9) {
        if (buffer != nullptr && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    // The highest byte comes first. The bytes are unsigned because isprint is undefined for
    // negative values other than EOF.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
        static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    // One unprintable byte is enough for the hex form: 0x52415754 becomes RAWT with length 4, but
    // 0x00000001 becomes 00000001 with length 8.
    if (std::all_of(bytes, bytes + 4, [](unsigned char c) { return isprint(c) != 0; })) {
        memcpy(buffer, bytes, 4);
        buffer[4] = '\0';
        return 4;
    }
    return Written(snprintf(buffer, bufferSize, "%08" PRIx32, code), bufferSize);
}

int32 sprint_data(char* buffer, size_t bufferSize, int32 type, const BMessage* message,
                  const char* name, int32 index) {
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    // From here on the buffer holds a terminated string on every return.
    buffer[0] = '\0';
    if (message == nullptr || name == nullptr)
        return 0;
    // Takes a single value, so the point and rect cases call snprintf themselves.
    auto print = [&](const char* format, auto value) {
        return Written(snprintf(buffer, bufferSize, format, value), bufferSize);
    };
    // A field that is missing, of another type or without this index leaves its case by break and
    // ends at the last print.
    switch (static_cast<uint32>(type)) {
    case B_STRING_TYPE:
    case B_MIME_STRING_TYPE: {
        const char* text = nullptr;
        // The text found belongs to the message, so it is copied out, cut after bufferSize - 1
        // bytes if it is longer.
        if (message->FindString(name, index, &text) == B_OK)
            return print("%s", text);
        break;
    }
    case B_INT8_TYPE: {
        int8 value;
        // Shown as a number: the value 65 prints as 65, not as the letter A.
        if (message->FindInt8(name, index, &value) == B_OK)
            return print("%d", static_cast<int>(value));
        break;
    }
    case B_UINT8_TYPE: {
        uint8 value;
        if (message->FindUInt8(name, index, &value) == B_OK)
            return print("%u", static_cast<unsigned>(value));
        break;
    }
    case B_INT16_TYPE: {
        int16 value;
        if (message->FindInt16(name, index, &value) == B_OK)
            return print("%d", static_cast<int>(value));
        break;
    }
    case B_UINT16_TYPE: {
        uint16 value;
        if (message->FindUInt16(name, index, &value) == B_OK)
            return print("%u", static_cast<unsigned>(value));
        break;
    }
    case B_INT32_TYPE: {
        int32 value;
        if (message->FindInt32(name, index, &value) == B_OK)
            return print("%" PRId32, value);
        break;
    }
    case B_UINT32_TYPE: {
        uint32 value;
        if (message->FindUInt32(name, index, &value) == B_OK)
            return print("%" PRIu32, value);
        break;
    }
    case B_INT64_TYPE:
    case B_OFF_T_TYPE: {
        int64 value;
        if (message->FindInt64(name, index, &value) == B_OK)
            return print("%" PRId64, value);
        break;
    }
    case B_UINT64_TYPE: {
        uint64 value;
        if (message->FindUInt64(name, index, &value) == B_OK)
            return print("%" PRIu64, value);
        break;
    }
    case B_BOOL_TYPE: {
        bool value;
        if (message->FindBool(name, index, &value) == B_OK)
            return print("%s", value ? "true" : "false");
        break;
    }
    case B_FLOAT_TYPE: {
        float value;
        // %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
        if (message->FindFloat(name, index, &value) == B_OK)
            return print("%g", static_cast<double>(value));
        break;
    }
    case B_DOUBLE_TYPE: {
        double value;
        if (message->FindDouble(name, index, &value) == B_OK)
            return print("%g", value);
        break;
    }
    case B_POINT_TYPE: {
        BPoint point;
        if (message->FindPoint(name, index, &point) == B_OK)
            return Written(snprintf(buffer, bufferSize, "(%g, %g)", static_cast<double>(point.x),
                                    static_cast<double>(point.y)),
                           bufferSize);
        break;
    }
    case B_RECT_TYPE: {
        BRect rect;
        if (message->FindRect(name, index, &rect) == B_OK)
            return Written(snprintf(buffer, bufferSize, "(%g, %g, %g, %g)",
                                    static_cast<double>(rect.left), static_cast<double>(rect.top),
                                    static_cast<double>(rect.right),
                                    static_cast<double>(rect.bottom)),
                           bufferSize);
        break;
    }
    case B_REF_TYPE: {
        entry_ref ref;
        // Shows the leaf name without its folder. A ref without a name gives an empty string,
        // because %s must not get a null pointer.
        if (message->FindRef(name, index, &ref) == B_OK)
            return print("%s", ref.name != nullptr ? ref.name : "");
        break;
    }
    default:
        break;
    }
    // Returns 3 if the buffer has room, which tells an unreadable field from the 0 given for a
    // null message or name.
    return print("%s", "???");
}
