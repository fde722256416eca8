// BMimeType: one MIME type and its record in the MIME database.
//
// The database is two layers. Our own store (one flattened BMessage per type
// under the settings folder, written atomically) holds what programs install
// and set: descriptions, attribute info, extensions, preferred applications,
// icons. Under it lies the desktop's shared-mime-info, read-only: it adds its
// types, their extensions (globs) and their descriptions wherever our store
// has nothing. Types compare without regard to case; the store keeps them in
// lower case. Guessing a type looks at the file name only, never at the data.
#pragma once

#include <Mime.h>
#include <StorageDefs.h>

#include <string>
#include <vector>

class BBitmap;
class BMessage;
struct entry_ref;

class BMimeType {
public:
    BMimeType();
    explicit BMimeType(const char* mimeType);
    virtual ~BMimeType();

    // B_BAD_VALUE for a string that is not a valid type (see IsValid).
    status_t SetTo(const char* mimeType);
    status_t SetType(const char* mimeType);
    void Unset();
    status_t InitCheck() const;

    // The type as given to SetTo; NULL when not initialised.
    const char* Type() const;
    bool IsValid() const;
    bool IsSupertypeOnly() const;
    // B_BAD_VALUE for a supertype alone.
    status_t GetSupertype(BMimeType* superType) const;
    // True when type is this type or, for a supertype, one of its subtypes.
    bool Contains(const BMimeType* type) const;
    bool operator==(const BMimeType& type) const;
    bool operator==(const char* type) const;
    bool operator!=(const BMimeType& type) const { return !(*this == type); }

    // Database. Install answers B_FILE_EXISTS when our store has the type.
    // Delete removes our record; a type only shared-mime-info knows cannot be
    // deleted (B_NOT_ALLOWED). IsInstalled looks at both layers.
    status_t Install();
    status_t Delete();
    bool IsInstalled() const;

    // The setters install the type in our store when it is not there yet.
    // A NULL value removes that value from the record.
    status_t GetShortDescription(char* description) const; // B_MIME_TYPE_LENGTH bytes
    status_t SetShortDescription(const char* description);
    status_t GetLongDescription(char* description) const; // B_MIME_TYPE_LENGTH bytes
    status_t SetLongDescription(const char* description);

    // The attribute-info message: parallel arrays "attr:name",
    // "attr:public_name", "attr:type", "attr:viewable", "attr:editable",
    // "attr:width", "attr:alignment" (and any extra fields given). A type
    // that only shared-mime-info knows answers an empty message.
    status_t GetAttrInfo(BMessage* info) const;
    status_t SetAttrInfo(const BMessage* info);

    // Strings "extensions", without the leading dot. Our store wins; else the
    // simple "*.ext" globs of shared-mime-info.
    status_t GetFileExtensions(BMessage* extensions) const;
    status_t SetFileExtensions(const BMessage* extensions);

    // signature takes B_MIME_TYPE_LENGTH bytes.
    status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;
    status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);

    // For an application signature: where the application's file is.
    status_t GetAppHint(entry_ref* ref) const;
    status_t SetAppHint(const entry_ref* ref);

    // For an application signature: the types it supports ("types").
    status_t GetSupportedTypes(BMessage* types) const;
    status_t SetSupportedTypes(const BMessage* types);
    // Signatures of the applications that support this type: strings
    // "applications", exact supporters first; int32 "be:sub" counts those,
    // "be:super" the ones that support the supertype. Desktop applications
    // appear as "application/x-vnd.desktop-<id>".
    status_t GetSupportingApps(BMessage* signatures) const;

    // Raw icons: exactly icon_data_length(size) bytes (B_BAD_VALUE otherwise).
    // SetIconData with NULL removes the icon. The generic types (plain file,
    // folder, link, application) answer the system's built-in icon whenever
    // none is stored for them.
    status_t GetIconData(icon_size size, std::vector<uint8>* data) const;
    status_t SetIconData(icon_size size, const void* data, size_t length);
    // For an application signature: its icon for documents of fileType.
    status_t GetIconDataForType(const char* fileType, icon_size size,
                                std::vector<uint8>* data) const;
    status_t SetIconDataForType(const char* fileType, icon_size size, const void* data,
                                size_t length);
    // The same icons as bitmaps (the interface kit converts; B_NOT_SUPPORTED
    // in a program without it). A NULL icon in the setters removes it.
    status_t GetIcon(BBitmap* icon, icon_size size) const;
    status_t SetIcon(const BBitmap* icon, icon_size size);
    status_t GetIconForType(const char* fileType, BBitmap* icon, icon_size size) const;
    status_t SetIconForType(const char* fileType, const BBitmap* icon, icon_size size);

    // "super/sub" or a supertype alone, of token characters (no space,
    // control or "()<>@,;:\"/[]?="), shorter than B_MIME_TYPE_LENGTH.
    static bool IsValid(const char* mimeType);

    // Every installed type of both layers: strings "types", sorted.
    static status_t GetInstalledTypes(BMessage* types);
    static status_t GetInstalledTypes(const char* superType, BMessage* subtypes);
    // Strings "super_types", sorted.
    static status_t GetInstalledSupertypes(BMessage* superTypes);

    // The type of a file name from the extensions of our store, then the
    // globs of shared-mime-info; B_FILE_MIME_TYPE when nothing matches.
    // Only the name is looked at.
    static status_t GuessMimeType(const char* filename, BMimeType* type);
    static status_t GuessMimeType(const entry_ref* file, BMimeType* type);

private:
    std::string fType; // empty when not initialised
    status_t fStatus = B_NO_INIT;
};
