// BAppFileInfo: what an application file says about itself.
//
// A native application keeps its signature, supported types and flags in
// attributes ("BEOS:APP_SIG", "BEOS:FILE_TYPES", "BEOS:APP_FLAGS"). A desktop
// entry (a freedesktop .desktop file) is an application too: its MimeType line
// gives the supported types and its file name the signature
// "application/x-vnd.desktop-<id>"; such a file is read, never written. The
// running program's own executable has the signature of the BApplication.
#pragma once

#include <NodeInfo.h>

#include <string>
#include <vector>

class BFile;
class BMessage;

class BAppFileInfo : public BNodeInfo {
public:
    BAppFileInfo();
    // file is borrowed: it must outlive this object (or the next SetTo).
    explicit BAppFileInfo(BFile* file);
    ~BAppFileInfo() override;

    status_t SetTo(BFile* file);

    // signature takes B_MIME_TYPE_LENGTH bytes.
    status_t GetSignature(char* signature) const;
    status_t SetSignature(const char* signature);

    // Application flags (B_SINGLE_LAUNCH, ...). Desktop entries are
    // B_MULTIPLE_LAUNCH.
    status_t GetAppFlags(uint32* flags) const;
    status_t SetAppFlags(uint32 flags);

    // Strings "types". With syncAll the MIME database's record of the
    // signature gets the same list.
    status_t GetSupportedTypes(BMessage* types) const;
    status_t SetSupportedTypes(const BMessage* types, bool syncAll = false);
    // The exact type, its supertype, or "application/octet-stream" (any file).
    bool IsSupportedType(const char* type) const;
    // Only the exact type or its supertype.
    bool Supports(BMimeType* type) const;

    // The application's icon for documents of type (its signature's record
    // in the MIME database), as raw pixels or as a bitmap.
    status_t GetIconDataForType(const char* type, icon_size size, std::vector<uint8>* data) const;
    status_t SetIconDataForType(const char* type, icon_size size, const void* data,
                                size_t length);
    status_t GetIconForType(const char* type, BBitmap* icon, icon_size size) const;
    status_t SetIconForType(const char* type, const BBitmap* icon, icon_size size);

    // True for a freedesktop desktop entry.
    bool IsDesktopEntry() const;

private:
    status_t LoadDesktopEntry() const;
    bool IsOwnExecutable() const;

    BFile* fFile = nullptr; // borrowed

    // The desktop entry's values, read once.
    mutable bool fDesktopChecked = false;
    mutable bool fIsDesktop = false;
    mutable std::string fDesktopSignature;
    mutable std::vector<std::string> fDesktopTypes;
};
