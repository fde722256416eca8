// KActualReader: the source side of a copy for a file on a real volume.
//
// It reads the file through a BFile and holds no entry: everything it needs
// comes from one lstat and the open file. A symbolic link is not followed
// when the other side is a local writer: the writer then makes a link with
// the same text (LinkText) instead of copying what the link points to. Only
// regular files are opened; a FIFO or a device would block or never end.
#pragma once

#include <File.h>
#include <KDataAccess.h>

#include <string>
#include <sys/stat.h>

class KActualReader : public KDataAccess {
public:
    static constexpr int32 kFlags = 0x6a;

    explicit KActualReader(entry_ref* ref);
    // Works on the entry's reference; the entry itself is not kept.
    explicit KActualReader(KPureEntry* entry);
    ~KActualReader() override;

    using KDataAccess::Init;
    // The file's size (0 for a link copied as a link), -1 when it is gone.
    int64 Size() override;
    status_t Init() override;
    // Opens the file read-only; the position is not used.
    status_t Open(off_t position) override;
    status_t Accept() override;
    int32 Exchange(KBuffer* buffer) override;
    status_t Close() override;
    status_t Abort() override;

    // After Open: the source is a link copied as a link, and its text.
    bool IsSymLink() const { return fIsSymLink; }
    const std::string& LinkText() const { return fLinkText; }
    // The permission bits of the source, 0 when unknown.
    mode_t Permissions() const { return fStatKnown ? (fStat.st_mode & 07777) : 0; }
    // The lstat of the source, taken by whoever made this side a moment
    // ago; Open then does not look again.
    void AdoptStat(const struct stat& st);
    // The open file, for a local writer to copy the attributes from; NULL
    // when not open.
    BFile* File() { return fFile.InitCheck() == B_OK ? &fFile : nullptr; }

private:
    status_t ReadStat();

    BFile fFile;
    struct stat fStat {};
    bool fStatKnown = false;
    bool fIsSymLink = false;
    std::string fLinkText;
};
