/*
 * Holds a named, typed copy of a block of bytes, so the caller's buffer may go away after
 * construction.
 */
#include <KRecord.h>

#include <TypeConstants.h>

#include <cstring>

KRecord::KRecord(const char* name, type_code type, const void* data, size_t size)
    : fName(name != nullptr ? name : ""), fType(type) {
    if (data != nullptr && size > 0) {
        const char* bytes = static_cast<const char*>(data);
        fData.assign(bytes, bytes + size);
    }
}

const char* KRecord::Name() const {
    return fName.c_str();
}

type_code KRecord::Type() const {
    return fType;
}

size_t KRecord::Size() const {
    return fData.size();
}

const void* KRecord::Data() const {
    return fData.data();
}

std::string KRecord::Text() const {
    if (fType != B_STRING_TYPE)
        return "???";
    const char* bytes = fData.data();
    // Text ends at the first NUL, if there is one: the four bytes a, b, NUL, c give "ab", while
    // three bytes without a NUL give three characters.
    const void* end = memchr(bytes, '\0', fData.size());
    const size_t length =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - bytes) : fData.size();
    return std::string(bytes, length);
}
