// MimeDatabase: our own store of MIME type records under the settings folder.
//
// Each type is one flattened BMessage at mime_db/<super>/<sub> (a supertype's
// own record at mime_db/<super>/@super: '@' cannot occur in a type), written
// to a temporary file and renamed into place, so a reader sees the old record
// or the new one and a crash loses nothing. Changes are read-modify-write
// under one process-wide lock. The extension table that guessing uses is
// built from the records on demand and rebuilt after any change: ours at
// once, another process's within a quarter second (through a stamp file).
#pragma once

#include <Message.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace BPrivate {

// Field names of a record.
#define MIME_RECORD_TYPE "type"
#define MIME_RECORD_SHORT_DESC "short_desc"
#define MIME_RECORD_LONG_DESC "long_desc"
#define MIME_RECORD_ATTR_INFO "attr_info"
#define MIME_RECORD_EXTENSIONS "extensions"
#define MIME_RECORD_PREF_APP "pref_app"
#define MIME_RECORD_APP_HINT "app_hint"
#define MIME_RECORD_SUPPORTED_TYPES "supported_types"
#define MIME_RECORD_LARGE_ICON "icon:L"
#define MIME_RECORD_MINI_ICON "icon:M"
#define MIME_RECORD_ICON_FOR_TYPE "icon_for:" // + "L:" or "M:" + lower-case type

// ASCII lower case: MIME types and extensions compare without case.
std::string mime_lower(std::string text);
// Copies a type, signature or description into a caller's buffer of
// B_MIME_TYPE_LENGTH bytes, cut to fit. B_BAD_VALUE for a NULL buffer.
status_t copy_mime_string(const std::string& text, char* buffer);

class MimeDatabase {
public:
    MimeDatabase();

    static MimeDatabase& Default();

    // $XDG_CONFIG_HOME/corvane/mime_db (as find_directory gives it now).
    static std::string RootPath();

    // lowerType is a valid type in lower case. B_ENTRY_NOT_FOUND when we have
    // no record; B_BAD_DATA for a damaged one.
    status_t Read(const std::string& lowerType, BMessage* record) const;
    bool Has(const std::string& lowerType) const;
    // Reads the record (an empty one with "type" = type when there is none),
    // lets change edit it and writes it back when change answers B_OK.
    status_t Update(const std::string& type, const std::function<status_t(BMessage*)>& change);
    // Creates an empty record; B_FILE_EXISTS when there is one.
    status_t Create(const std::string& type);
    status_t Remove(const std::string& lowerType);

    // Every type we hold a record of (as stored in the records).
    void ListTypes(std::vector<std::string>* types) const;
    // The type whose "extensions" holds the name's extension (the longest
    // one that matches, case ignored), or empty.
    std::string GuessByExtension(const char* fileName);
    // Applications (records with "supported_types") that support type exactly
    // or its supertype.
    void SupportingApps(const std::string& lowerType, std::vector<std::string>* exact,
                        std::vector<std::string>* superOnly) const;

private:
    static std::string RecordPath(const std::string& root, const std::string& lowerType);
    status_t WriteRecord(const std::string& root, const std::string& lowerType,
                         const BMessage& record);
    void Touch(const std::string& root);
    int64 StampOf(const std::string& root) const;

    mutable std::mutex fLock;
    // The extension table (guarded by fLock) and what it was built from.
    std::unordered_map<std::string, std::string> fExtensions; // lower ext -> type
    size_t fLongestExtension = 0;
    std::string fExtensionRoot;
    int64 fExtensionStamp = -1;
    uint64 fGeneration = 0;
    uint64 fExtensionGeneration = ~uint64(0);
    std::chrono::steady_clock::time_point fNextStampCheck;
};

} // namespace BPrivate
