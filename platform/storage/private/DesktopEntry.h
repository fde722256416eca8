// DesktopEntry: a freedesktop desktop entry (.desktop file), read-only.
//
// Only the [Desktop Entry] group is read, with the value escapes of the
// desktop-entry format. The Exec line is split into arguments here, without a
// shell, and its field codes are expanded into complete argument vectors, one
// per program run (%f and %u run once per file, %F and %U take all files).
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

// The signature prefix of desktop applications.
#define DESKTOP_SIGNATURE_PREFIX "application/x-vnd.desktop-"

class DesktopEntry {
public:
    // Larger files are not desktop entries.
    static constexpr size_t kMaxFileSize = 256 * 1024;

    status_t Parse(const char* data, size_t length);
    status_t Load(const std::string& path);
    // Loads an application or link entry the desktop would start: one in an
    // application folder (path and folders resolved, so no link or ".." can
    // pose as one), or an executable file of the user's own. B_BAD_DATA for
    // anything else than such an entry, B_NOT_ALLOWED for one not trusted.
    // path gets the resolved path.
    status_t LoadLauncher(const std::string& path);

    // Splits an Exec value into arguments, quoting undone and field codes
    // left in. B_BAD_DATA for broken quoting, a field code in a quoted
    // argument, or a program name with '='.
    static status_t SplitExec(const std::string& exec, std::vector<std::string>* args);
    // The runs of the Exec line for these files (absolute paths). B_BAD_DATA
    // when the entry is not an application or its Exec line is unusable
    // (also for a field code the format does not know).
    status_t BuildCommands(const std::vector<std::string>& files,
                           std::vector<std::vector<std::string>>* commands) const;

    // "application/x-vnd.desktop-<id>"; empty when the id does not make a
    // valid type.
    static std::string SignatureForId(const std::string& id);
    // The id of such a signature; false for other signatures.
    static bool IdForSignature(const char* signature, std::string* id);
    // The id of a desktop file's path (its name without ".desktop").
    static std::string IdForPath(const std::string& path);
    // The "applications" folders of the XDG data folders, data home first.
    static std::vector<std::string> ApplicationFolders();
    // Looks for <id>.desktop in the applications folders of the XDG data
    // folders (data home first).
    static bool FindById(const std::string& id, std::string* path);
    // Desktop ids that mimeinfo.cache lists for a type (lower case).
    static void IdsForType(const std::string& lowerType, std::vector<std::string>* ids);

    std::string path; // the file read, for %k
    std::string type; // "Application", "Link", ...
    std::string name;
    std::string exec;
    std::string icon;
    std::string tryExec;
    std::string url;
    std::vector<std::string> mimeTypes;
    bool hidden = false;
    bool terminal = false;
};

} // namespace BPrivate
