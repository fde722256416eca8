/*
 * Implements a byte string on top of a std::string, with lengths and offsets counted in bytes;
 * CountChars is the one that looks at UTF-8 characters. Many public overloads are thin: they turn
 * C strings into views and pass them to the helpers at the top or to DoReplace and DoReplaceLast.
 * Null C strings count as empty, except in searches, which reject them along with negative
 * offsets. Editing calls such as Append and Replace return *this for chaining. LockBuffer hands
 * out the raw storage, and UnlockBuffer has to follow it to set the real length.
 */
#include <String.h>

#include <Errors.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Building a string_view from a null char pointer is undefined, so null is mapped to an empty view
// here. The view borrows the caller's bytes and must not outlive them.
std::string_view view_of(const char* string) {
    return string != nullptr ? std::string_view(string) : std::string_view();
}

// At most maxLength bytes of a C string, stopping at its NUL.
std::string_view view_of(const char* string, int32 maxLength) {
    if (string == nullptr || maxLength <= 0)
        return {};
    // strnlen reads no further than maxLength, so the source may lack a NUL as long as that many
    // bytes are readable.
    return std::string_view(string, strnlen(string, static_cast<size_t>(maxLength)));
}

// The cast to unsigned char is required: tolower is undefined for negative values other than EOF,
// and bytes above 0x7F are negative where char is signed. Folding works on single bytes, so a
// multi-byte UTF-8 letter isn't folded as a character.
char fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equal_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return fold(x) == fold(y); });
}

int compare_bytes(std::string_view a, std::string_view b) {
    const int result = a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int compare_folded(std::string_view a, std::string_view b) {
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; i++) {
        // Compares as unsigned, the order std::string_view uses as well, so a byte 0xC3 sorts
        // after 'z' in both the exact and the folded comparison.
        const unsigned char x = static_cast<unsigned char>(fold(a[i]));
        const unsigned char y = static_cast<unsigned char>(fold(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// First occurrence of `what` at or after `from`, folding case when asked.
size_t find_in(std::string_view text, std::string_view what, size_t from, bool ignoreCase) {
    if (from > text.size())
        return std::string_view::npos;
    if (!ignoreCase)
        return text.find(what, from);
    // Gives the same answer as std::string_view::find does for an empty pattern, so both case
    // modes agree.
    if (what.empty())
        return from;
    // Written as a sum because text.size() - what.size() would wrap around for a pattern longer
    // than the text.
    for (size_t i = from; i + what.size() <= text.size(); i++) {
        if (equal_folded(text.substr(i, what.size()), what))
            return i;
    }
    return std::string_view::npos;
}

// Last occurrence of `what` that starts before `before`.
size_t rfind_in(std::string_view text, std::string_view what, size_t before, bool ignoreCase) {
    if (before == 0 || what.size() > text.size())
        return std::string_view::npos;
    // The start is limited both by before and by the last place where what still fits. Searching
    // "abcabc" for "abc" with before 6 starts at min(5, 3) = 3 and matches at once; with before 3
    // it starts at 2 and walks down to 0. Only the start is bounded, so a match may extend past
    // before.
    size_t start = std::min(before - 1, text.size() - what.size());
    for (;;) {
        const std::string_view candidate = text.substr(start, what.size());
        if (ignoreCase ? equal_folded(candidate, what) : candidate == what)
            return start;
        // Has to leave before the decrement, which would wrap size_t at 0.
        if (start == 0)
            return std::string_view::npos;
        start--;
    }
}

int32 offset_or_error(size_t position) {
    return position == std::string_view::npos ? B_ERROR : static_cast<int32>(position);
}

// Serves lengths as well as offsets. With length 5, an offset of -3 gives 0, 2 gives 2 and 9 gives
// 5. The sign is checked before the cast, since a negative int32 would become a huge size_t.
size_t clamp_offset(int32 offset, size_t length) {
    return offset <= 0 ? 0 : std::min(static_cast<size_t>(offset), length);
}

// The part of source from fromOffset, at most length bytes, both clamped.
std::string_view slice(std::string_view source, int32 fromOffset, int32 length) {
    const size_t from = clamp_offset(fromOffset, source.size());
    // The second clamp is against what is left after from, so "hello" with offset 3 and length 10
    // yields "lo". The result borrows the bytes of source.
    return source.substr(from, clamp_offset(length, source.size() - from));
}

// Inserts a copy: text may be a view into data itself.
void insert_copy(std::string& data, std::string_view text, int32 position) {
    const std::string copy(text);
    data.insert(clamp_offset(position, data.size()), copy);
}

// Compares the first length bytes of both strings with compare.
int compare_prefix(std::string_view mine, const char* string, int32 length,
                   int (*compare)(std::string_view, std::string_view)) {
    // Comparing no bytes reports equality. The test also keeps a negative length from becoming a
    // huge size_t in substr.
    if (length <= 0)
        return 0;
    return compare(mine.substr(0, static_cast<size_t>(length)), view_of(string, length));
}

int32 find_first(std::string_view text, const char* string, int32 fromOffset, bool ignoreCase) {
    // Separates a bad call, B_BAD_VALUE, from a search without a match, B_ERROR. An offset beyond
    // the text is the latter.
    if (string == nullptr || fromOffset < 0)
        return B_BAD_VALUE;
    return offset_or_error(find_in(text, string, static_cast<size_t>(fromOffset), ignoreCase));
}

int32 find_last(std::string_view text, const char* string, int32 beforeOffset, bool ignoreCase) {
    if (string == nullptr || beforeOffset < 0)
        return B_BAD_VALUE;
    return offset_or_error(rfind_in(text, string, static_cast<size_t>(beforeOffset), ignoreCase));
}

// Formats in two passes: the first has no buffer and only measures, the second writes. Formatting
// consumes a va_list, so the measuring pass gets its own copy and the caller's list stays fresh
// for the second. A length of 0, or a negative one for a format error, leaves data unchanged.
void append_formatted(std::string& data, const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
        const size_t old = data.size();
        data.resize(old + static_cast<size_t>(length));
        // The + 1 makes room for the NUL from vsnprintf, which lands on the terminator that
        // std::string keeps after its last byte. Without it the last character would be cut.
        std::vsnprintf(data.data() + old, static_cast<size_t>(length) + 1, format, arguments);
    }
}

bool is_word_letter(char c) {
    // Bytes of UTF-8 sequences count as letters, so a word with an accented
    // letter stays one word.
    return std::isalpha(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80);
}

} // namespace

BString::BString() = default;
BString::BString(const char* string) : fData(view_of(string)) {}
BString::BString(const char* string, int32 maxLength) : fData(view_of(string, maxLength)) {}
BString::BString(const BString& other) = default;
// A moved-from std::string is valid but its content is unspecified, so the clear is what
// guarantees that other ends up empty.
BString::BString(BString&& other) noexcept : fData(std::move(other.fData)) {
    other.fData.clear();
}
BString::BString(std::string_view string) : fData(string) {}
BString::~BString() = default;

// Counts the bytes that don't have the form 10xxxxxx, which in UTF-8 only continue a character.
// "é" is 0xC3 0xA9: the first byte counts and the second doesn't, giving 1. Malformed input isn't
// detected.
int32 BString::CountChars() const {
    int32 count = 0;
    for (char c : fData) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            count++;
    }
    return count;
}

uint32 BString::HashValue() const {
    // FNV-1a: cheap and well spread for short names.
    uint32 hash = 2166136261u;
    for (char c : fData) {
        // The xor has to come before the multiply, and the unsigned cast keeps high bytes from
        // being sign-extended into the upper bits. Overflow of uint32 wraps by definition and is
        // part of the algorithm.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

BString& BString::operator=(const BString& other) = default;
BString& BString::operator=(BString&& other) noexcept {
    // Without this check, the clear below would wipe the string on self-assignment.
    if (this != &other) {
        fData = std::move(other.fData);
        other.fData.clear();
    }
    return *this;
}
BString& BString::operator=(const char* string) {
    return SetTo(string);
}
BString& BString::operator=(char c) {
    return SetTo(c, 1);
}

BString& BString::SetTo(const char* string) {
    fData.assign(view_of(string));
    return *this;
}
BString& BString::SetTo(const char* string, int32 maxLength) {
    fData.assign(view_of(string, maxLength));
    return *this;
}
BString& BString::SetTo(const BString& string) {
    if (this != &string)
        fData = string.fData;
    return *this;
}
// Takes a copy first, so string may be this very object.
BString& BString::SetTo(const BString& string, int32 maxLength) {
    const std::string copy(string.fData.substr(0, clamp_offset(maxLength, string.fData.size())));
    fData = copy;
    return *this;
}
BString& BString::SetTo(char c, int32 count) {
    fData.assign(count > 0 ? static_cast<size_t>(count) : 0, c);
    return *this;
}

// Takes over the contents and leaves from empty, except on self-adoption, which changes nothing.
BString& BString::Adopt(BString& from) {
    if (this != &from) {
        fData = std::move(from.fData);
        from.fData.clear();
    }
    return *this;
}
// from loses all of its text, even the part cut off here: adopting "hello" with maxLength 2 leaves
// "he" here and nothing in from. If from is this object, the call is a plain truncation.
BString& BString::Adopt(BString& from, int32 maxLength) {
    Adopt(from);
    Truncate(std::max<int32>(maxLength, 0));
    return *this;
}

// Going through a copy lets into be this object, since the slice points into fData.
BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const {
    const std::string copy(slice(fData, fromOffset, length));
    into.fData = copy;
    return into;
}

// Copies raw bytes and adds no NUL, so into needs room for the clamped length, and a caller who
// wants a C string terminates it.
void BString::CopyInto(char* into, int32 fromOffset, int32 length) const {
    if (into == nullptr)
        return;
    const std::string_view part = slice(fData, fromOffset, length);
    std::memcpy(into, part.data(), part.size());
}

// Moving a string into itself returns it unchanged. Otherwise the copy has to precede Remove,
// which discards the same bytes.
BString& BString::MoveInto(BString& into, int32 fromOffset, int32 length) {
    if (&into == this)
        return into;
    CopyInto(into, fromOffset, length);
    Remove(fromOffset, length);
    return into;
}

void BString::MoveInto(char* into, int32 fromOffset, int32 length) {
    if (into == nullptr)
        return;
    CopyInto(into, fromOffset, length);
    Remove(fromOffset, length);
}

BString& BString::operator+=(const BString& string) {
    return Append(string);
}
BString& BString::operator+=(const char* string) {
    return Append(string);
}
BString& BString::operator+=(char c) {
    return Append(c, 1);
}

BString& BString::Append(const BString& string) {
    fData.append(string.fData);
    return *this;
}
BString& BString::Append(const char* string) {
    fData.append(view_of(string));
    return *this;
}
BString& BString::Append(const BString& string, int32 length) {
    fData.append(
        std::string_view(string.fData).substr(0, clamp_offset(length, string.fData.size())));
    return *this;
}
BString& BString::Append(const char* string, int32 length) {
    fData.append(view_of(string, length));
    return *this;
}
BString& BString::Append(char c, int32 count) {
    if (count > 0)
        fData.append(static_cast<size_t>(count), c);
    return *this;
}

BString& BString::Prepend(const char* string) {
    return Insert(string, 0);
}
BString& BString::Prepend(const BString& string) {
    return Insert(string, 0);
}
BString& BString::Prepend(const char* string, int32 length) {
    return Insert(string, length, 0);
}
BString& BString::Prepend(const BString& string, int32 length) {
    return Insert(string, length, 0);
}
BString& BString::Prepend(char c, int32 count) {
    return Insert(c, count, 0);
}

// position is clamped: 0 or less puts the text at the front, and a value past the end appends it.
BString& BString::Insert(const char* string, int32 position) {
    insert_copy(fData, view_of(string), position);
    return *this;
}
BString& BString::Insert(const char* string, int32 length, int32 position) {
    insert_copy(fData, view_of(string, length), position);
    return *this;
}
BString& BString::Insert(const char* string, int32 fromOffset, int32 length, int32 position) {
    insert_copy(fData, slice(view_of(string), fromOffset, length), position);
    return *this;
}
BString& BString::Insert(const BString& string, int32 position) {
    insert_copy(fData, string.fData, position);
    return *this;
}
// Here the first number is a length, whereas in the four-argument form it is the offset into the
// source. Both are int32, so the compiler won't notice a mix-up.
BString& BString::Insert(const BString& string, int32 length, int32 position) {
    return Insert(string, 0, length, position);
}
BString& BString::Insert(const BString& string, int32 fromOffset, int32 length, int32 position) {
    insert_copy(fData, slice(string.fData, fromOffset, length), position);
    return *this;
}
BString& BString::Insert(char c, int32 count, int32 position) {
    if (count > 0)
        fData.insert(clamp_offset(position, fData.size()), static_cast<size_t>(count), c);
    return *this;
}

// Only shortens; a newLength above the current size adds no padding. The cut is made at a byte, so
// it can fall inside a UTF-8 character. The second argument has no effect.
BString& BString::Truncate(int32 newLength, bool /*lazy*/) {
    if (newLength < 0)
        newLength = 0;
    if (static_cast<size_t>(newLength) < fData.size())
        fData.resize(static_cast<size_t>(newLength));
    return *this;
}

BString& BString::Remove(int32 from, int32 length) {
    // A from outside the text is ignored rather than clamped. A length that is too long is cut by
    // erase: Remove(3, 10) on "hello" leaves "hel".
    if (from < 0 || static_cast<size_t>(from) >= fData.size() || length <= 0)
        return *this;
    fData.erase(static_cast<size_t>(from), static_cast<size_t>(length));
    return *this;
}

BString& BString::RemoveFirst(const BString& string) {
    return RemoveFirst(string.String());
}
BString& BString::RemoveLast(const BString& string) {
    return RemoveLast(string.String());
}
BString& BString::RemoveAll(const BString& string) {
    return RemoveAll(string.String());
}
// The removal calls reuse the replace code, so null or empty search text changes nothing.
BString& BString::RemoveFirst(const char* string) {
    return Replace(string, "", 1, 0);
}
BString& BString::RemoveLast(const char* string) {
    return ReplaceLast(string, "");
}
BString& BString::RemoveAll(const char* string) {
    return ReplaceAll(string, "", 0);
}

// Matches byte by byte, so a multi-byte UTF-8 character in the set removes each of its bytes
// wherever they occur.
BString& BString::RemoveSet(const char* setOfBytesToRemove) {
    const std::string_view set = view_of(setOfBytesToRemove);
    if (!set.empty())
        std::erase_if(fData, [&](char c) { return set.find(c) != std::string_view::npos; });
    return *this;
}

bool BString::operator<(const BString& string) const {
    return Compare(string) < 0;
}
bool BString::operator<=(const BString& string) const {
    return Compare(string) <= 0;
}
bool BString::operator==(const BString& string) const {
    return fData == string.fData;
}
bool BString::operator>=(const BString& string) const {
    return Compare(string) >= 0;
}
bool BString::operator>(const BString& string) const {
    return Compare(string) > 0;
}
bool BString::operator!=(const BString& string) const {
    return fData != string.fData;
}
bool BString::operator<(const char* string) const {
    return Compare(string) < 0;
}
bool BString::operator<=(const char* string) const {
    return Compare(string) <= 0;
}
bool BString::operator==(const char* string) const {
    return fData == view_of(string);
}
bool BString::operator>=(const char* string) const {
    return Compare(string) >= 0;
}
bool BString::operator>(const char* string) const {
    return Compare(string) > 0;
}
bool BString::operator!=(const char* string) const {
    return fData != view_of(string);
}

// Returns -1, 0 or 1 in byte order, independent of the locale. The ordering operators above rest
// on that sign.
int BString::Compare(const BString& string) const {
    return compare_bytes(fData, string.fData);
}
int BString::Compare(const char* string) const {
    return compare_bytes(fData, view_of(string));
}
// Passing through the C-string overload makes the argument end at its first NUL, unlike the form
// without a length, which compares the whole of it.
int BString::Compare(const BString& string, int32 length) const {
    return Compare(string.String(), length);
}
int BString::Compare(const char* string, int32 length) const {
    return compare_prefix(fData, string, length, compare_bytes);
}
int BString::ICompare(const BString& string) const {
    return compare_folded(fData, string.fData);
}
int BString::ICompare(const char* string) const {
    return compare_folded(fData, view_of(string));
}
int BString::ICompare(const BString& string, int32 length) const {
    return ICompare(string.String(), length);
}
int BString::ICompare(const char* string, int32 length) const {
    return compare_prefix(fData, string, length, compare_folded);
}

int32 BString::FindFirst(const BString& string) const {
    return FindFirst(string, 0);
}
int32 BString::FindFirst(const char* string) const {
    return FindFirst(string, 0);
}
int32 BString::FindFirst(const BString& string, int32 fromOffset) const {
    return FindFirst(string.String(), fromOffset);
}
int32 BString::FindFirst(const char* string, int32 fromOffset) const {
    return find_first(fData, string, fromOffset, false);
}
int32 BString::FindFirst(char c) const {
    return FindFirst(c, 0);
}
int32 BString::FindFirst(char c, int32 fromOffset) const {
    if (fromOffset < 0)
        return B_BAD_VALUE;
    return offset_or_error(std::string_view(fData).find(c, static_cast<size_t>(fromOffset)));
}

int32 BString::FindLast(const BString& string) const {
    return FindLast(string, Length());
}
int32 BString::FindLast(const char* string) const {
    return FindLast(string, Length());
}
int32 BString::FindLast(const BString& string, int32 beforeOffset) const {
    return FindLast(string.String(), beforeOffset);
}
int32 BString::FindLast(const char* string, int32 beforeOffset) const {
    return find_last(fData, string, beforeOffset, false);
}
int32 BString::FindLast(char c) const {
    return FindLast(c, Length());
}
// beforeOffset is exclusive: in "abca", looking for 'a' with 3 gives 0 and with 4 gives 3. A limit
// of 0 leaves nothing to search and counts as no match, while a negative one is a bad call.
int32 BString::FindLast(char c, int32 beforeOffset) const {
    if (beforeOffset <= 0)
        return beforeOffset < 0 ? B_BAD_VALUE : B_ERROR;
    const std::string_view text = fData;
    return offset_or_error(text.substr(0, clamp_offset(beforeOffset, text.size())).rfind(c));
}

int32 BString::IFindFirst(const BString& string) const {
    return IFindFirst(string, 0);
}
int32 BString::IFindFirst(const char* string) const {
    return IFindFirst(string, 0);
}
int32 BString::IFindFirst(const BString& string, int32 fromOffset) const {
    return IFindFirst(string.String(), fromOffset);
}
int32 BString::IFindFirst(const char* string, int32 fromOffset) const {
    return find_first(fData, string, fromOffset, true);
}
int32 BString::IFindLast(const BString& string) const {
    return IFindLast(string, Length());
}
int32 BString::IFindLast(const char* string) const {
    return IFindLast(string, Length());
}
int32 BString::IFindLast(const BString& string, int32 beforeOffset) const {
    return IFindLast(string.String(), beforeOffset);
}
int32 BString::IFindLast(const char* string, int32 beforeOffset) const {
    return find_last(fData, string, beforeOffset, true);
}

bool BString::StartsWith(const BString& string) const {
    return fData.starts_with(string.fData);
}
// A null or empty prefix matches every string; EndsWith treats its suffix the same way.
bool BString::StartsWith(const char* string) const {
    return fData.starts_with(view_of(string));
}
bool BString::StartsWith(const char* string, int32 length) const {
    return fData.starts_with(view_of(string, length));
}
bool BString::EndsWith(const BString& string) const {
    return fData.ends_with(string.fData);
}
bool BString::EndsWith(const char* string) const {
    return fData.ends_with(view_of(string));
}
bool BString::EndsWith(const char* string, int32 length) const {
    return fData.ends_with(view_of(string, length));
}

BString& BString::ReplaceFirst(char replaceThis, char withThis) {
    const size_t found = fData.find(replaceThis);
    if (found != std::string::npos)
        fData[found] = withThis;
    return *this;
}
BString& BString::ReplaceLast(char replaceThis, char withThis) {
    const size_t found = fData.rfind(replaceThis);
    if (found != std::string::npos)
        fData[found] = withThis;
    return *this;
}
BString& BString::ReplaceAll(char replaceThis, char withThis, int32 fromOffset) {
    return Replace(replaceThis, withThis, INT32_MAX, fromOffset);
}
// Works in place, as one byte takes the place of another. Bytes that don't match leave
// maxReplaceCount alone.
BString& BString::Replace(char replaceThis, char withThis, int32 maxReplaceCount,
                          int32 fromOffset) {
    for (size_t i = clamp_offset(fromOffset, fData.size()); i < fData.size() && maxReplaceCount > 0;
         i++) {
        if (fData[i] == replaceThis) {
            fData[i] = withThis;
            maxReplaceCount--;
        }
    }
    return *this;
}
BString& BString::ReplaceFirst(const char* replaceThis, const char* withThis) {
    return DoReplace(view_of(replaceThis), view_of(withThis), 1, 0, false);
}
BString& BString::ReplaceLast(const char* replaceThis, const char* withThis) {
    return DoReplaceLast(view_of(replaceThis), view_of(withThis), false);
}
BString& BString::ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset) {
    return DoReplace(view_of(replaceThis), view_of(withThis), INT32_MAX, fromOffset, false);
}
BString& BString::Replace(const char* replaceThis, const char* withThis, int32 maxReplaceCount,
                          int32 fromOffset) {
    return DoReplace(view_of(replaceThis), view_of(withThis), maxReplaceCount, fromOffset, false);
}
// A view of the single char parameter lets the case-ignoring char forms share DoReplace. The
// parameter lives until the call returns, so the view stays valid.
BString& BString::IReplaceFirst(char replaceThis, char withThis) {
    return DoReplace({&replaceThis, 1}, {&withThis, 1}, 1, 0, true);
}
BString& BString::IReplaceLast(char replaceThis, char withThis) {
    return DoReplaceLast({&replaceThis, 1}, {&withThis, 1}, true);
}
BString& BString::IReplaceAll(char replaceThis, char withThis, int32 fromOffset) {
    return DoReplace({&replaceThis, 1}, {&withThis, 1}, INT32_MAX, fromOffset, true);
}
BString& BString::IReplaceFirst(const char* replaceThis, const char* withThis) {
    return DoReplace(view_of(replaceThis), view_of(withThis), 1, 0, true);
}
BString& BString::IReplaceLast(const char* replaceThis, const char* withThis) {
    return DoReplaceLast(view_of(replaceThis), view_of(withThis), true);
}
BString& BString::IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset) {
    return DoReplace(view_of(replaceThis), view_of(withThis), INT32_MAX, fromOffset, true);
}

// Builds the result beside fData, which stays intact until the final move, so from and to may
// point into this string. Matches are taken left to right without overlap, and inserted text isn't
// searched again: replacing "aa" by "b" in "aaa" gives "ba".
BString& BString::DoReplace(std::string_view from, std::string_view to, int32 maxCount,
                            int32 fromOffset, bool ignoreCase) {
    // An empty pattern would match at the same position again and again without advancing, so it
    // is excluded here.
    if (from.empty() || maxCount <= 0)
        return *this;
    const size_t start = clamp_offset(fromOffset, fData.size());
    std::string result(fData, 0, start);
    size_t position = start;
    while (maxCount > 0) {
        const size_t found = find_in(fData, from, position, ignoreCase);
        if (found == std::string_view::npos)
            break;
        result.append(fData, position, found - position);
        result.append(to);
        position = found + from.size();
        maxCount--;
    }
    // Copies what follows the last match; with no match at all, this completes the original text.
    result.append(fData, position, std::string::npos);
    fData = std::move(result);
    return *this;
}

BString& BString::DoReplaceLast(std::string_view from, std::string_view to, bool ignoreCase) {
    if (from.empty())
        return *this;
    const size_t found = rfind_in(fData, from, fData.size(), ignoreCase);
    if (found != std::string_view::npos) {
        // Keeps the replacement intact if to is a view into fData, which the replace rewrites.
        const std::string copy(to);
        fData.replace(found, from.size(), copy);
    }
    return *this;
}

BString& BString::ReplaceSet(const char* setOfBytes, char with) {
    const std::string_view set = view_of(setOfBytes);
    for (char& c : fData) {
        if (set.find(c) != std::string_view::npos)
            c = with;
    }
    return *this;
}

// Each matching byte gets its own replacement: "a--b" with the set "-" and the replacement "+"
// gives "a++b". A null replacement drops the bytes.
BString& BString::ReplaceSet(const char* setOfBytes, const char* with) {
    const std::string_view set = view_of(setOfBytes);
    if (set.empty())
        return *this;
    const std::string_view replacement = view_of(with);
    std::string result;
    result.reserve(fData.size());
    for (char c : fData) {
        if (set.find(c) != std::string_view::npos)
            result.append(replacement);
        else
            result.push_back(c);
    }
    fData = std::move(result);
    return *this;
}

char BString::operator[](int32 index) const {
    return ByteAt(index);
}

// An index out of range yields NUL, so callers of this and of operator[] need no bounds check. A
// NUL stored in the text looks the same.
char BString::ByteAt(int32 index) const {
    return index >= 0 && static_cast<size_t>(index) < fData.size()
               ? fData[static_cast<size_t>(index)]
               : '\0';
}

// Begins a sequence of lock, write and unlock. It may grow the string but doesn't shrink it;
// existing text is kept and added bytes are NUL. Until UnlockBuffer the size of the string
// includes that padding, and the pointer holds only until the storage changes.
char* BString::LockBuffer(int32 maxLength) {
    if (maxLength < 0)
        return nullptr;
    // One byte more than asked, for the NUL a C call writes after its text.
    const size_t size = static_cast<size_t>(maxLength) + 1;
    if (size > fData.size())
        fData.resize(size);
    return fData.data();
}

// Cuts the padding off again. A negative length means that the text ends at the first NUL: after
// LockBuffer(10) on an empty string and writing "abc" with its NUL, the size goes from 11 to 3. A
// length above the current size is limited to it, so this never grows the string.
BString& BString::UnlockBuffer(int32 length) {
    if (length < 0)
        length = static_cast<int32>(strnlen(fData.data(), fData.size()));
    fData.resize(std::min(static_cast<size_t>(length), fData.size()));
    return *this;
}

BString& BString::ToLower() {
    for (char& c : fData)
        c = fold(c);
    return *this;
}

BString& BString::ToUpper() {
    for (char& c : fData)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

// Lowercases the rest as well, so "hELLO" becomes "Hello".
BString& BString::Capitalize() {
    ToLower();
    if (!fData.empty())
        fData[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(fData[0])));
    return *this;
}

// inWord remembers whether the previous byte was a letter, so only the first of a run is raised:
// "foo_BAR" becomes "Foo_Bar".
BString& BString::CapitalizeEachWord() {
    bool inWord = false;
    for (char& c : fData) {
        const bool letter = is_word_letter(c);
        if (letter && !inWord)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (letter)
            c = fold(c);
        inWord = letter;
    }
    return *this;
}

BString& BString::CharacterEscape(const char* original, const char* setOfCharsToEscape,
                                  char escapeWith) {
    // original may point into this string, hence the copy before the assignment.
    const std::string copy(view_of(original));
    fData = copy;
    return CharacterEscape(setOfCharsToEscape, escapeWith);
}

// Puts escapeWith in front of each byte found in the set. escapeWith itself is escaped only if the
// set holds it, so include it when CharacterDeescape has to restore the exact text.
BString& BString::CharacterEscape(const char* setOfCharsToEscape, char escapeWith) {
    const std::string_view set = view_of(setOfCharsToEscape);
    if (set.empty())
        return *this;
    std::string result;
    result.reserve(fData.size());
    for (char c : fData) {
        if (set.find(c) != std::string_view::npos)
            result.push_back(escapeWith);
        result.push_back(c);
    }
    fData = std::move(result);
    return *this;
}

BString& BString::CharacterDeescape(const char* original, char escapeChar) {
    const std::string copy(view_of(original));
    fData = copy;
    return CharacterDeescape(escapeChar);
}

// Drops an escape byte and keeps the byte after it as it is, even if that is another escape, so a
// doubled escape becomes a single one. An escape at the very end has nothing to protect and is
// dropped.
BString& BString::CharacterDeescape(char escapeChar) {
    std::string result;
    result.reserve(fData.size());
    for (size_t i = 0; i < fData.size(); i++) {
        if (fData[i] == escapeChar && i + 1 < fData.size())
            i++;
        else if (fData[i] == escapeChar)
            continue;
        result.push_back(fData[i]);
    }
    fData = std::move(result);
    return *this;
}

BString& BString::operator<<(const char* string) {
    return Append(string);
}
BString& BString::operator<<(const BString& string) {
    return Append(string);
}
BString& BString::operator<<(char c) {
    return Append(c, 1);
}
BString& BString::operator<<(bool value) {
    return Append(value ? "true" : "false");
}
// Each integer type has its own format, because a variadic call can't convert an argument to the
// type the format names.
BString& BString::operator<<(int value) {
    return AppendFormat("%d", value);
}
BString& BString::operator<<(unsigned int value) {
    return AppendFormat("%u", value);
}
BString& BString::operator<<(long value) {
    return AppendFormat("%ld", value);
}
BString& BString::operator<<(unsigned long value) {
    return AppendFormat("%lu", value);
}
BString& BString::operator<<(long long value) {
    return AppendFormat("%lld", value);
}
BString& BString::operator<<(unsigned long long value) {
    return AppendFormat("%llu", value);
}
// Fixed at two decimals, so 3.14159 is appended as "3.14".
BString& BString::operator<<(float value) {
    return AppendFormat("%.2f", static_cast<double>(value));
}
BString& BString::operator<<(double value) {
    return AppendFormat("%.2f", value);
}

BString& BString::SetToFormat(const char* format, ...) {
    // Clearing first means that a null format or a failed one leaves the string empty.
    fData.clear();
    if (format == nullptr)
        return *this;
    va_list arguments;
    va_start(arguments, format);
    append_formatted(fData, format, arguments);
    va_end(arguments);
    return *this;
}

BString& BString::AppendFormat(const char* format, ...) {
    if (format == nullptr)
        return *this;
    va_list arguments;
    va_start(arguments, format);
    append_formatted(fData, format, arguments);
    va_end(arguments);
    return *this;
}

int Compare(const BString& a, const BString& b) {
    return a.Compare(b);
}
int ICompare(const BString& a, const BString& b) {
    return a.ICompare(b);
}
// Null pointers compare as empty strings, so two nulls are equal. The conditional yields a
// temporary, so a string that isn't null is copied for the comparison.
int Compare(const BString* a, const BString* b) {
    return (a != nullptr ? *a : BString()).Compare(b != nullptr ? *b : BString());
}
int ICompare(const BString* a, const BString* b) {
    return (a != nullptr ? *a : BString()).ICompare(b != nullptr ? *b : BString());
}

// The operands are swapped, so the sign test is reversed: a < b holds when b compares greater than
// a.
bool operator<(const char* a, const BString& b) {
    return b.Compare(a) > 0;
}
bool operator<=(const char* a, const BString& b) {
    return b.Compare(a) >= 0;
}
bool operator==(const char* a, const BString& b) {
    return b == a;
}
bool operator>(const char* a, const BString& b) {
    return b.Compare(a) < 0;
}
bool operator>=(const char* a, const BString& b) {
    return b.Compare(a) <= 0;
}
bool operator!=(const char* a, const BString& b) {
    return b != a;
}
