// BString: a growable string of UTF-8 bytes.
//
// Lengths, offsets and counts are in bytes, except CountChars() and the
// ...Chars() calls, which count UTF-8 characters. Every call that takes a
// const char* treats NULL as the empty string, and offsets or counts out of
// range are clamped, never trusted. The buffer is a std::string, so the bytes
// are always NUL-terminated; LockBuffer() hands out the raw buffer for C calls
// that fill it, and UnlockBuffer() takes its new length.
#pragma once

#include <Errors.h>
#include <SupportDefs.h>

#include <string>
#include <string_view>

class BString {
public:
    BString();
    BString(const char* string);
    BString(const char* string, int32 maxLength);
    BString(const BString& other);
    BString(BString&& other) noexcept;
    explicit BString(std::string_view string);
    ~BString();

    // Access.
    const char* String() const { return fData.c_str(); }
    int32 Length() const { return static_cast<int32>(fData.size()); }
    int32 CountChars() const;
    bool IsEmpty() const { return fData.empty(); }
    // The bytes as a std::string_view, for code that mixes both kinds.
    std::string_view View() const { return fData; }
    uint32 HashValue() const;

    // Assignment.
    BString& operator=(const BString& other);
    BString& operator=(BString&& other) noexcept;
    BString& operator=(const char* string);
    BString& operator=(char c);

    BString& SetTo(const char* string);
    BString& SetTo(const char* string, int32 maxLength);
    BString& SetTo(const BString& string);
    BString& SetTo(const BString& string, int32 maxLength);
    BString& SetTo(char c, int32 count);
    // Takes the contents of `from`, leaving it empty.
    BString& Adopt(BString& from);
    BString& Adopt(BString& from, int32 maxLength);

    // Substring copies.
    BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;
    // Copies at most `length` bytes into `into` (no NUL is added, as strncpy).
    void CopyInto(char* into, int32 fromOffset, int32 length) const;
    // Moves the bytes out of this string into `into`.
    BString& MoveInto(BString& into, int32 fromOffset, int32 length);
    void MoveInto(char* into, int32 fromOffset, int32 length);

    // Appending.
    BString& operator+=(const BString& string);
    BString& operator+=(const char* string);
    BString& operator+=(char c);
    BString& Append(const BString& string);
    BString& Append(const char* string);
    BString& Append(const BString& string, int32 length);
    BString& Append(const char* string, int32 length);
    BString& Append(char c, int32 count);

    // Prepending.
    BString& Prepend(const char* string);
    BString& Prepend(const BString& string);
    BString& Prepend(const char* string, int32 length);
    BString& Prepend(const BString& string, int32 length);
    BString& Prepend(char c, int32 count);

    // Inserting; a position past the end appends.
    BString& Insert(const char* string, int32 position);
    BString& Insert(const char* string, int32 length, int32 position);
    BString& Insert(const char* string, int32 fromOffset, int32 length, int32 position);
    BString& Insert(const BString& string, int32 position);
    BString& Insert(const BString& string, int32 length, int32 position);
    BString& Insert(const BString& string, int32 fromOffset, int32 length, int32 position);
    BString& Insert(char c, int32 count, int32 position);

    // Removing.
    BString& Truncate(int32 newLength, bool lazy = true);
    BString& Remove(int32 from, int32 length);
    BString& RemoveFirst(const BString& string);
    BString& RemoveLast(const BString& string);
    BString& RemoveAll(const BString& string);
    BString& RemoveFirst(const char* string);
    BString& RemoveLast(const char* string);
    BString& RemoveAll(const char* string);
    // Removes every byte that appears in `setOfBytesToRemove`.
    BString& RemoveSet(const char* setOfBytesToRemove);
    BString& MakeEmpty() { return Truncate(0); }

    // Comparison, bytewise (ICompare folds ASCII case).
    bool operator<(const BString& string) const;
    bool operator<=(const BString& string) const;
    bool operator==(const BString& string) const;
    bool operator>=(const BString& string) const;
    bool operator>(const BString& string) const;
    bool operator!=(const BString& string) const;
    bool operator<(const char* string) const;
    bool operator<=(const char* string) const;
    bool operator==(const char* string) const;
    bool operator>=(const char* string) const;
    bool operator>(const char* string) const;
    bool operator!=(const char* string) const;

    int Compare(const BString& string) const;
    int Compare(const char* string) const;
    int Compare(const BString& string, int32 length) const;
    int Compare(const char* string, int32 length) const;
    int ICompare(const BString& string) const;
    int ICompare(const char* string) const;
    int ICompare(const BString& string, int32 length) const;
    int ICompare(const char* string, int32 length) const;

    // Searching: byte offsets, B_ERROR when absent, B_BAD_VALUE for a NULL
    // string or a negative offset.
    int32 FindFirst(const BString& string) const;
    int32 FindFirst(const char* string) const;
    int32 FindFirst(const BString& string, int32 fromOffset) const;
    int32 FindFirst(const char* string, int32 fromOffset) const;
    int32 FindFirst(char c) const;
    int32 FindFirst(char c, int32 fromOffset) const;
    // FindLast searches backwards from `beforeOffset` (exclusive of matches
    // that start at or after it).
    int32 FindLast(const BString& string) const;
    int32 FindLast(const char* string) const;
    int32 FindLast(const BString& string, int32 beforeOffset) const;
    int32 FindLast(const char* string, int32 beforeOffset) const;
    int32 FindLast(char c) const;
    int32 FindLast(char c, int32 beforeOffset) const;
    int32 IFindFirst(const BString& string) const;
    int32 IFindFirst(const char* string) const;
    int32 IFindFirst(const BString& string, int32 fromOffset) const;
    int32 IFindFirst(const char* string, int32 fromOffset) const;
    int32 IFindLast(const BString& string) const;
    int32 IFindLast(const char* string) const;
    int32 IFindLast(const BString& string, int32 beforeOffset) const;
    int32 IFindLast(const char* string, int32 beforeOffset) const;

    bool StartsWith(const BString& string) const;
    bool StartsWith(const char* string) const;
    bool StartsWith(const char* string, int32 length) const;
    bool EndsWith(const BString& string) const;
    bool EndsWith(const char* string) const;
    bool EndsWith(const char* string, int32 length) const;

    // Replacing.
    BString& ReplaceFirst(char replaceThis, char withThis);
    BString& ReplaceLast(char replaceThis, char withThis);
    BString& ReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
    BString& Replace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset = 0);
    BString& ReplaceFirst(const char* replaceThis, const char* withThis);
    BString& ReplaceLast(const char* replaceThis, const char* withThis);
    BString& ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
    BString& Replace(const char* replaceThis, const char* withThis, int32 maxReplaceCount,
                     int32 fromOffset = 0);
    BString& IReplaceFirst(char replaceThis, char withThis);
    BString& IReplaceLast(char replaceThis, char withThis);
    BString& IReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
    BString& IReplaceFirst(const char* replaceThis, const char* withThis);
    BString& IReplaceLast(const char* replaceThis, const char* withThis);
    BString& IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
    // Replaces every byte found in `setOfBytes` with `with` (a char or a string).
    BString& ReplaceSet(const char* setOfBytes, char with);
    BString& ReplaceSet(const char* setOfBytes, const char* with);

    // Byte access; out of range answers 0.
    char operator[](int32 index) const;
    char ByteAt(int32 index) const;

    // Raw buffer for C calls: LockBuffer(maxLength) makes room for maxLength
    // bytes (plus a NUL) and answers the buffer; UnlockBuffer(length) sets the
    // new length (-1: up to the first NUL). NULL for a negative maxLength.
    char* LockBuffer(int32 maxLength);
    BString& UnlockBuffer(int32 length = -1);

    // Case (ASCII letters only; other bytes, UTF-8 included, pass through).
    BString& ToLower();
    BString& ToUpper();
    // First letter upper case, the rest lower case.
    BString& Capitalize();
    // The first letter of each word upper case, the rest lower case; words
    // are runs of letters.
    BString& CapitalizeEachWord();

    // Escaping: puts `escapeWith` before every byte of `setOfCharsToEscape`;
    // Deescape removes each `escapeChar` and keeps the byte after it.
    BString& CharacterEscape(const char* original, const char* setOfCharsToEscape, char escapeWith);
    BString& CharacterEscape(const char* setOfCharsToEscape, char escapeWith);
    BString& CharacterDeescape(const char* original, char escapeChar);
    BString& CharacterDeescape(char escapeChar);

    // Formatted appending.
    BString& operator<<(const char* string);
    BString& operator<<(const BString& string);
    BString& operator<<(char c);
    BString& operator<<(bool value);
    BString& operator<<(int value);
    BString& operator<<(unsigned int value);
    BString& operator<<(long value);
    BString& operator<<(unsigned long value);
    BString& operator<<(long long value);
    BString& operator<<(unsigned long long value);
    // Floats and doubles print with two decimals ("%.2f").
    BString& operator<<(float value);
    BString& operator<<(double value);

    // printf-style formatting into this string.
    BString& SetToFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    BString& AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    BString& DoReplace(std::string_view from, std::string_view to, int32 maxCount, int32 fromOffset,
                       bool ignoreCase);
    BString& DoReplaceLast(std::string_view from, std::string_view to, bool ignoreCase);

    std::string fData;
};

// Free comparisons, for sorting and for const char* on the left.
int Compare(const BString& a, const BString& b);
int ICompare(const BString& a, const BString& b);
int Compare(const BString* a, const BString* b);
int ICompare(const BString* a, const BString* b);

bool operator<(const char* a, const BString& b);
bool operator<=(const char* a, const BString& b);
bool operator==(const char* a, const BString& b);
bool operator>(const char* a, const BString& b);
bool operator>=(const char* a, const BString& b);
bool operator!=(const char* a, const BString& b);
