// KMimeLookup: file-name extension to MIME type, for entries that have no
// node to ask (the members of an archive, remote files).
//
// Matching is exact and case-sensitive ("JPG" is in the table, "Jpg" is
// not). The shared table is filled once, with the built-in rows, and only
// read afterwards, so lookups from any thread need no lock.
#pragma once

#include <map>
#include <string>

class KMimeLookup;

// Construct-on-first-use access to the shared table, safe from any static
// initialiser.
struct KMimeLookupAccess {
    const KMimeLookup* operator->() const { return Get(); }
    static const KMimeLookup* Get();
};

class KMimeLookup {
public:
    // The built-in rows, then, with fromDatabase, the extensions of every
    // type installed in the MIME database.
    explicit KMimeLookup(bool fromDatabase);

    void built_in();
    // A later type replaces an earlier one and a built-in row.
    void build_lookup();

    // The type stored for an extension (text owned by the table), or
    // B_FILE_MIME_TYPE when there is none or it is empty. Never changes the
    // table.
    const char* FindMimeType(const char* extension) const;
    static const char* find_mime_type(const char* extension);

    int32_t CountExtensions() const { return static_cast<int32_t>(fTypes.size()); }

    static constexpr KMimeLookupAccess static_lookup{};

private:
    std::map<std::string, std::string> fTypes;
};
