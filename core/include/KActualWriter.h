// KActualWriter: the target side of a copy for a file on a real volume.
//
// No copy may destroy data, so the writer never writes at the target name:
// it creates a new file under a temporary name in the target folder (never
// following a link), reserves the final size of a large file, and only a
// complete Close (data cut to the bytes written, attributes copied) renames
// it over the target name; a file that replaces another is synced first. A
// name taken only while the copy ran is not replaced. Abort, or any failure,
// removes the temporary file, so an existing file of that name is replaced
// only by a whole copy. A local source's attributes are copied at Open,
// through its open descriptor; one that cannot be read, or a target volume
// that keeps none, does not fail the copy but is told by AttributeLoss. The
// writer holds no entry.
#pragma once

#include <Entry.h>
#include <File.h>
#include <KAttributeLoss.h>
#include <KDataAccess.h>

#include <string>

class KActualWriter : public KDataAccess {
public:
    static constexpr int32 kFlags = 0xa8;

    explicit KActualWriter(entry_ref* ref);
    explicit KActualWriter(KPureEntry* entry);
    ~KActualWriter() override; // an unfinished copy is aborted

    using KDataAccess::Init;
    status_t Init() override;
    // Creates the temporary file (write-only) and reserves the other side's
    // size; the position is not used.
    status_t Open(off_t position) override;
    status_t Accept() override;
    int32 Exchange(KBuffer* buffer) override;
    // From a local reader, inside the kernel where the file systems allow.
    int32 ExchangeDirect(KDataAccess* reader, int64 length) override;
    // Cuts the file to the bytes written, copies the other side's attributes
    // (unless done at Open) and renames the file to its name.
    status_t Close() override;
    // Closes and removes the temporary file; the target name is untouched.
    status_t Abort() override;
    const KAttributeLoss* AttributeLoss() const override;

    int64 Written() const { return fWritten; }
    // The temporary file's full path while a copy is open, else empty.
    const std::string& TemporaryPath() const { return fTempPath; }

private:
    status_t CopyAttributes();
    status_t CopyLocalAttributes(BNode* source);
    status_t Discard();

    BFile fFile;
    BEntry fTemporary; // the temporary file, renamed into place by Close
    int64 fWritten = 0;
    int64 fReserved = 0; // the size set at Open
    bool fAttributesCopied = false;
    bool fReplaces = false;  // something was at the target name at Open
    std::string fFolderPath; // the target folder
    std::string fTempName;   // leaf name of the temporary file, empty when none
    std::string fTempPath;
    std::string fLinkText; // the link to make, when the source is a link
    bool fMakeLink = false;
    KAttributeLoss fLoss; // of the copy since Open
};
