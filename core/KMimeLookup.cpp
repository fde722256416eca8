/*
 * Maps file extensions to MIME type texts. A lookup starts from a small built-in table and can add
 * the types installed in the system's database. The shared instance is made by Get with the
 * database left out, at load time or earlier if another initialiser asks first.
 */
#include <KMimeLookup.h>

#include <Errors.h>
#include <Message.h>
#include <MimeType.h>
#include <TypeConstants.h>

namespace {

// Filled before main, as the program expects of it.
const bool gLookupMadeAtLoad = (KMimeLookupAccess::Get(), true);

} // namespace

const KMimeLookup* KMimeLookupAccess::Get() {
    // Never destroyed: entries keep pointers to its type texts until exit.
    static const KMimeLookup* const lookup = new KMimeLookup(false);
    return lookup;
}

KMimeLookup::KMimeLookup(bool fromDatabase) {
    (void)gLookupMadeAtLoad;
    // Goes first so that database entries replace built-in ones for the same extension.
    built_in();
    if (fromDatabase)
        build_lookup();
}

void KMimeLookup::built_in() {
    static const char* const kRows[][2] = {
        {"gif", "image/gif"},  {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
        {"JPG", "image/jpeg"}, {"JPEG", "image/jpeg"},     {"htm", "text/html"},
        {"html", "text/html"}, {"zip", "application/zip"},
    };
    for (const auto& row : kRows)
        fTypes[row[0]] = row[1];
}

void KMimeLookup::build_lookup() {
    BMessage types;
    // If the query fails, the built-in rows remain in use.
    if (BMimeType::GetInstalledTypes(&types) != B_OK)
        return;
    const char* type = nullptr;
    for (int32 index = 0; types.FindString("types", index, &type) == B_OK; index++) {
        BMimeType mime(type);
        BMessage extensions;
        if (mime.GetFileExtensions(&extensions) != B_OK)
            continue;
        const char* extension = nullptr;
        for (int32 item = 0; extensions.FindString("extensions", item, &extension) == B_OK;
             item++) {
            // When several types claim one extension, the last one listed wins.
            fTypes[extension] = type;
        }
    }
}

// The result is never null: "gif" gives "image/gif" from the built-in rows, and an unknown
// extension gives B_FILE_MIME_TYPE. A found text points into the table, so it lives only as long
// as the lookup and its row.
const char* KMimeLookup::FindMimeType(const char* extension) const {
    if (extension == nullptr)
        return B_FILE_MIME_TYPE;
    auto found = fTypes.find(extension);
    if (found == fTypes.end() || found->second.empty())
        return B_FILE_MIME_TYPE;
    return found->second.c_str();
}

const char* KMimeLookup::find_mime_type(const char* extension) {
    return static_lookup->FindMimeType(extension);
}
