// BNodeInfo: the type, preferred application and icons of one node.
//
// The values are attributes of the node ("BEOS:TYPE", "BEOS:PREF_APP",
// "BEOS:L:STD_ICON", "BEOS:M:STD_ICON"). A node without a type attribute still
// has a type: folders and links their platform types, files the type their
// name suggests (shared-mime-info's globs), else B_FILE_MIME_TYPE. The data of
// a file is never read to find its type, so a listing stays cheap.
#pragma once

#include <MimeType.h>

#include <string>
#include <vector>

class BBitmap;
class BNode;

class BNodeInfo {
public:
    BNodeInfo();
    // node is borrowed: it must outlive this object (or the next SetTo).
    explicit BNodeInfo(BNode* node);
    virtual ~BNodeInfo();

    status_t SetTo(BNode* node);
    status_t InitCheck() const;

    // type takes B_MIME_TYPE_LENGTH bytes.
    virtual status_t GetType(char* type) const;
    // NULL removes the attribute.
    virtual status_t SetType(const char* type);

    // signature takes B_MIME_TYPE_LENGTH bytes. B_ENTRY_NOT_FOUND when unset.
    status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;
    status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);
    // The application file the node prefers: its preferred application's
    // file as the MIME database knows it.
    status_t GetAppHint(entry_ref* ref) const;

    // The node's own icon (raw, icon_data_length(size) bytes); NULL removes.
    status_t GetIconData(icon_size size, std::vector<uint8>* data) const;
    status_t SetIconData(icon_size size, const void* data, size_t length);
    // The icon a file browser shows: the node's own, else its type's, else
    // the preferred application's icon for the type, else the icon of the
    // generic type of its kind (file, folder or link), which always has one.
    status_t GetTrackerIconData(icon_size size, std::vector<uint8>* data) const;
    static status_t GetTrackerIconData(const entry_ref* ref, icon_size size,
                                       std::vector<uint8>* data);
    // The same icons as bitmaps (the interface kit converts; B_NOT_SUPPORTED
    // in a program without it). A NULL icon in SetIcon removes it.
    status_t GetIcon(BBitmap* icon, icon_size size = B_LARGE_ICON) const;
    status_t SetIcon(const BBitmap* icon, icon_size size = B_LARGE_ICON);
    status_t GetTrackerIcon(BBitmap* icon, icon_size size = B_LARGE_ICON) const;
    static status_t GetTrackerIcon(const entry_ref* ref, BBitmap* icon,
                                   icon_size size = B_LARGE_ICON);

protected:
    // The node's path (for names and file kinds); empty when not set.
    const std::string& NodePath() const;
    BNode* Node() const { return fNode; }

private:
    BNode* fNode = nullptr; // borrowed
    status_t fStatus = B_NO_INIT;
};
