// StandardPrefs: a settings object that is itself a message, kept as one file.
//
// The file is the message in the platform's flat form, in the user settings
// folder. A subclass keeps the live values in members and moves them through
// three hooks: DefaultPrefs, AfterLoading, BeforeSaving. Saving writes a
// temporary file beside the old one and renames it over, so a failed save
// leaves the previous settings intact; the temporary file is made afresh
// (never through a link already at its name) and readable by the user alone.
// A damaged file loads the defaults, and the first damaged file is kept
// beside it as "NAME.damaged" (said on standard error), since the next save
// replaces it.
#pragma once

#include <Message.h>
#include <String.h>

class BEntry;

class StandardPrefs : public BMessage {
public:
    // The largest settings file that Load reads.
    static constexpr off_t kMaxPrefsFileSize = 16 * 1024 * 1024;

    // Bound to the leaf name; nothing is read yet.
    explicit StandardPrefs(const char* name);
    ~StandardPrefs() override;

    virtual void DefaultPrefs();
    virtual status_t AfterLoading();
    virtual void BeforeSaving();

    // Defaults, then the file's message; AfterLoading()'s result, or -1 with
    // the defaults kept when the file is missing, unreadable or damaged (a
    // file that exists but does not load is copied to "NAME.damaged" unless
    // that copy exists already).
    status_t Load();
    // B_OK once the new file replaced the old; -1 when the settings folder
    // cannot be had, else the failing call's error (the old file is kept).
    status_t Save();
    // The settings file's entry (it need not exist); -1 without a folder.
    status_t GetPrefsFile(BEntry* entry);

    const char* LeafName() const;

private:
    // Copies the damaged settings file to "NAME.damaged" beside it, unless
    // an earlier copy is there; says on standard error what was done.
    void KeepDamagedFile(const BEntry& entry);

    BString fName;
};
